// The signed-in state as the chat screen sees it.

export type TokenStatus = "ok" | "offline" | "rejected";

export interface AccessTokenResult {
  token: string | null;
  status: TokenStatus;
}

export type GetAccessToken = (forceRefresh: boolean) => Promise<AccessTokenResult>;

export const SIGN_IN_NOT_AVAILABLE = "sign-in is not available in this build";

/** Until sign-in lands there is no session to read; callers treat the failure as signed out. */
export const getAccessToken: GetAccessToken = async () => {
  throw new Error(SIGN_IN_NOT_AVAILABLE);
};
