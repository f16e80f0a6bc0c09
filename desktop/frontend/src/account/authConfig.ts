// The user pool the program signs in to: build settings of the maker's deployment. Builds that are not
// releases fall back to the local stand-in (the service stand-in's user pool on the same loopback
// port), so `./dev run` and the tests sign in without any setting; a release build names its own pool
// and leaves the endpoint empty, so the library talks to the pool's regional address.

import { DEFAULT_SERVICE_URL } from "../chat/serviceUrl";

export const OAUTH_SCOPES = ["openid", "email", "profile", "aws.cognito.signin.user.admin"] as const;
export const HOSTED_DOMAIN_SETTING = "VITE_CORVANTIS_AUTH_DOMAIN";
export const STANDIN_USER_POOL_ID = "us-east-1_CorvStandin";
export const STANDIN_CLIENT_ID = "corvantis-desktop";

export interface AuthSettings {
  userPoolId: string;
  clientId: string;
  /** host[:port] of the hosted sign-in pages; empty: hosted sign-in is not offered. */
  domain: string;
  /** Address the library sends its user-pool calls to; empty: the pool's own regional address. */
  userPoolEndpoint: string;
  scheme: string;
}

function releaseBuild(): boolean {
  const env = import.meta.env;
  return !(env.DEV || env.MODE === "test") && env.VITE_CORVANTIS_RELEASE === "1";
}

function setting(value: string | undefined, fallback: string): string {
  const text = (value ?? "").trim();
  return text || (releaseBuild() ? "" : fallback);
}

export function authSettings(): AuthSettings {
  const env = import.meta.env;
  const standin = new URL(env.VITE_CORVANTIS_SERVICE_URL?.trim() || DEFAULT_SERVICE_URL);
  return {
    userPoolId: setting(env.VITE_CORVANTIS_USER_POOL_ID, STANDIN_USER_POOL_ID),
    clientId: setting(env.VITE_CORVANTIS_USER_POOL_CLIENT_ID, STANDIN_CLIENT_ID),
    domain: setting(env.VITE_CORVANTIS_AUTH_DOMAIN, standin.host),
    userPoolEndpoint: setting(env.VITE_CORVANTIS_USER_POOL_ENDPOINT, `${standin.origin}/user-pool`),
    scheme: (env.VITE_CORVANTIS_LINK_SCHEME ?? "").trim() || "corvantis",
  };
}

export const redirectSignIn = (s: AuthSettings = authSettings()) => `${s.scheme}://auth/callback`;
export const redirectSignOut = (s: AuthSettings = authSettings()) => `${s.scheme}://auth/sign-out`;
