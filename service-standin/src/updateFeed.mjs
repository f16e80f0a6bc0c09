// The maker's download host as the stand-in plays it: the release manifest the desktop program's update
// check asks for, and the package it names. No newer release is published (204, as the host answers then)
// unless the stand-in was told to offer a version; that release is one Debian package for this machine's
// platform, signed with the stand-in's own key as a release is signed (updateSigning.mjs). The package is
// no installable program: under `./dev run` it goes to a recording installer.
import os from "node:os";

export const MANIFEST_PATH = "/downloads/desktop/latest.json";
const PACKAGE_PREFIX = "/downloads/desktop/";
const SEMVER = /^\d+\.\d+\.\d+(?:-[0-9A-Za-z.-]+)?$/;

/** The update check's platform key for this machine, as the program names it ("linux-x86_64"). */
export function platformKey(arch = os.arch()) {
  const names = { x64: "x86_64", arm64: "aarch64", ia32: "x86" };
  return `linux-${names[arch] ?? arch}`;
}

/** The version the stand-in is told to offer, or null; anything but a semantic version is refused. */
export function offeredVersion(text) {
  const value = (text ?? "").trim().replace(/^v/, "");
  if (!value) return null;
  if (!SEMVER.test(value)) throw new Error(`the offered update version must be a semantic version, not "${text}"`);
  return value;
}

export class UpdateFeed {
  /** `key` signs the packages (minisignKey()); `version` is the release offered, or null for none. */
  constructor({ key, version = null, platform = platformKey() }) {
    this.key = key;
    this.version = version;
    this.platform = platform;
    /** Every request for the manifest or a package: {path}. */
    this.requests = [];
  }

  get file() {
    return `corvantis_${this.version}_${this.platform === "linux-x86_64" ? "amd64" : this.platform.slice(6)}.deb`;
  }

  packageBytes() {
    return Buffer.from(`!<arch>\ndebian-binary   corvantis ${this.version} (a stand-in package, not installable)\n`);
  }

  /** The answer to a GET of `path` ({status, body, type}), or null for a path it does not serve. */
  answer(method, path, base) {
    if (method !== "GET" || !path.startsWith(PACKAGE_PREFIX)) return null;
    this.requests.push({ path });
    if (path === MANIFEST_PATH) {
      if (!this.version) return { status: 204 };
      const signature = this.key.sign(this.packageBytes(), { version: this.version, platform: this.platform, file: this.file });
      const manifest = {
        version: this.version,
        notes: "- A release offered by the service stand-in\n- Its package goes to the recording installer",
        pub_date: new Date().toISOString(),
        platforms: { [this.platform]: { url: `${base}${PACKAGE_PREFIX}${this.file}`, signature } },
      };
      return { status: 200, body: JSON.stringify(manifest), type: "application/json" };
    }
    if (this.version && path === `${PACKAGE_PREFIX}${this.file}`) {
      return { status: 200, body: this.packageBytes(), type: "application/vnd.debian.binary-package" };
    }
    return { status: 404, body: JSON.stringify({ detail: "Not found" }), type: "application/json" };
  }
}
