// The sign-in settings a front-end build was made with, written beside the built page for the back end's
// build: the page's content-security policy is made from this file, so the policy lets the page reach
// exactly the hosted sign-in domain and user-pool endpoint the page calls. A build that names a pool but
// no endpoint stops here, before any page exists that its policy would cut off from its pool.
// The build's config loader reads this module and authConfig itself, so their imports name whole files.

import type { Plugin } from "vite";
import { type AuthEnv, authSettingsProblem, resolveAuthSettings } from "./authConfig.ts";

/** Read by the asset generator and left out of the served pages. */
export const BUILD_SETTINGS_FILE = "build-settings.json";

export function buildSettingsText(env: AuthEnv): string {
  const s = resolveAuthSettings(env);
  const problem = authSettingsProblem(s);
  if (problem) throw new Error(`front-end build settings: ${problem}`);
  const file = { userPoolId: s.userPoolId, authDomain: s.domain, userPoolEndpoint: s.userPoolEndpoint };
  return `${JSON.stringify(file, null, 2)}\n`;
}

export function buildSettingsPlugin(): Plugin {
  let text = "";
  return {
    name: "corvantis-build-settings",
    apply: "build",
    configResolved(config) {
      // The same environment the page's import.meta.env is made from.
      text = buildSettingsText(config.env as AuthEnv);
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: BUILD_SETTINGS_FILE, source: text });
    },
  };
}
