// Update packages signed as a release is signed: a minisign signature over the package's BLAKE2b-512
// digest ("ED"), and a trusted comment, signed together with it, that names the release: its version, the
// manifest's platform key and the package's file name. The desktop program refuses a signature whose
// trusted comment lacks these facts or names another release than the one offered.
import crypto from "node:crypto";

const b64 = (data) => Buffer.from(data).toString("base64");

/** The facts of a release as its trusted comment carries them. */
export function trustedComment({ version, platform, file }) {
  return `version:${version} platform:${platform} file:${file}`;
}

/**
 * A key of the caller's own: `pubkey` as the program is configured with it (Base64 of the minisign key
 * file), and `sign(bytes, facts)` giving the signature as a manifest carries it (Base64 of the signature
 * file). minisign's own timestamp stands beside the facts, as `minisign -S -t` writes it.
 */
export function minisignKey() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");
  const raw = publicKey.export({ format: "der", type: "spki" }).subarray(-32);
  const id = crypto.randomBytes(8);
  const pubkey = b64(
    `untrusted comment: minisign public key\n${b64(Buffer.concat([Buffer.from("Ed"), id, raw]))}\n`,
  );
  const sign = (data, facts) => {
    const digest = crypto.createHash("blake2b512").update(data).digest();
    const sig = crypto.sign(null, digest, privateKey);
    const comment = `timestamp:${Math.floor(Date.now() / 1000)}\t${trustedComment(facts)}`;
    const global = crypto.sign(
      null,
      Buffer.concat([sig, Buffer.from(comment)]),
      privateKey,
    );
    const line = b64(Buffer.concat([Buffer.from("ED"), id, sig]));
    return b64(
      `untrusted comment: signature from the stand-in's key\n${line}\ntrusted comment: ${comment}\n${b64(global)}\n`,
    );
  };
  return { pubkey, sign };
}
