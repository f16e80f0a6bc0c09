// Connector accounts of remote MCP servers. A remote server that answers 401 sends the user through its
// provider's sign-in in the browser; what that gives (tokens, the registered client, the discovered
// endpoints) is kept in memory for this run, across disconnects, until the program forgets it. Nothing
// here is ever written to disk or to the log.
import http from "node:http";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";

const SIGN_IN_WAIT_MS = 280_000; // below the program's 300 s socket limit, so the answer still arrives

export class AccountStore {
  #accounts = new Map();

  get(serverId) {
    return this.#accounts.get(serverId);
  }

  ensure(serverId) {
    let account = this.#accounts.get(serverId);
    if (!account) {
      account = {};
      this.#accounts.set(serverId, account);
    }
    return account;
  }

  forget(serverId) {
    this.#accounts.delete(serverId);
  }

  // The account as the program hands it to the service; the host keeps its copy until told to forget it,
  // because a live session may still be using the tokens.
  exportAccount(serverId) {
    const account = this.#accounts.get(serverId);
    if (!account?.tokens?.access_token) return { ok: false, error: "no_account" };
    return {
      ok: true,
      tokens: account.tokens,
      clientInformation: account.clientInformation ?? null,
      discovery: account.discovery ?? null,
    };
  }
}

// Opens a web address in the user's browser, never through a shell. MCP_HOST_BROWSER names another
// program to use (the tests' scripted browser).
export function openInBrowser(url, log) {
  const target = new URL(url);
  if (target.protocol !== "https:" && target.protocol !== "http:") throw new Error("refusing to open a non-web address");
  let program;
  let args;
  if (process.env.MCP_HOST_BROWSER) [program, args] = [process.env.MCP_HOST_BROWSER, [target.href]];
  else if (process.platform === "win32") [program, args] = ["rundll32", ["url.dll,FileProtocolHandler", target.href]];
  else if (process.platform === "darwin") [program, args] = ["open", [target.href]];
  else [program, args] = ["xdg-open", [target.href]];
  const child = spawn(program, args, { stdio: "ignore", detached: true, windowsHide: true });
  child.on("error", (e) => log(`could not open the browser for a sign-in: ${e.message}`));
  child.unref();
}

// The loopback address the providers send the browser back to after a sign-in. One listener serves every
// sign-in of the run; each waits for its own unguessable state value.
export class SignInCallbacks {
  #server = null;
  #port = 0;
  #pending = new Map();

  async start() {
    if (this.#server) return;
    const server = http.createServer((req, res) => this.#answer(req, res));
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(0, "127.0.0.1", resolve);
    });
    server.unref();
    this.#server = server;
    this.#port = server.address().port;
  }

  get redirectUrl() {
    return `http://127.0.0.1:${this.#port}/callback`;
  }

  newState() {
    return randomBytes(24).toString("base64url");
  }

  waitForCode(state) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#pending.delete(state);
        reject(new Error("sign-in was not finished in the browser in time"));
      }, SIGN_IN_WAIT_MS);
      timer.unref();
      this.#pending.set(state, { resolve, reject, timer });
    });
  }

  #answer(req, res) {
    const url = new URL(req.url ?? "/", this.redirectUrl);
    const state = url.searchParams.get("state") ?? "";
    const waiter = url.pathname === "/callback" ? this.#pending.get(state) : undefined;
    const reply = (status, text) => {
      res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", Connection: "close" });
      res.end(text);
    };
    if (!waiter) return reply(400, "This sign-in link is not expected any more.");
    this.#pending.delete(state);
    clearTimeout(waiter.timer);
    const code = url.searchParams.get("code");
    if (code) {
      waiter.resolve(code);
      return reply(200, "Signed in. You can close this window and return to Corvantis.");
    }
    waiter.reject(new Error(`sign-in refused: ${url.searchParams.get("error") ?? "no code"}`));
    return reply(400, "The sign-in did not complete. You can close this window.");
  }
}

// The SDK's OAuth client for one remote server, backed by that server's account.
export function createAuthProvider({ serverId, accounts, callbacks, open }) {
  let expectedState = null;
  const account = () => accounts.ensure(serverId);
  return {
    get redirectUrl() {
      return callbacks.redirectUrl;
    },
    get clientMetadata() {
      return {
        client_name: "Corvantis",
        redirect_uris: [callbacks.redirectUrl],
        grant_types: ["authorization_code", "refresh_token"],
        response_types: ["code"],
        token_endpoint_auth_method: "none",
      };
    },
    state() {
      expectedState = callbacks.newState();
      return expectedState;
    },
    clientInformation: () => account().clientInformation,
    saveClientInformation(info) {
      account().clientInformation = info;
    },
    tokens: () => accounts.get(serverId)?.tokens,
    saveTokens(tokens) {
      account().tokens = tokens;
    },
    saveCodeVerifier(verifier) {
      account().codeVerifier = verifier;
    },
    codeVerifier() {
      const verifier = accounts.get(serverId)?.codeVerifier;
      if (!verifier) throw new Error("no sign-in in progress");
      return verifier;
    },
    discoveryState: () => accounts.get(serverId)?.discovery,
    saveDiscoveryState(state) {
      account().discovery = state;
    },
    invalidateCredentials(scope) {
      const a = accounts.get(serverId);
      if (!a) return;
      if (scope === "all" || scope === "tokens") delete a.tokens;
      if (scope === "all" || scope === "client") delete a.clientInformation;
      if (scope === "all" || scope === "verifier") delete a.codeVerifier;
      if (scope === "all" || scope === "discovery") delete a.discovery;
    },
    redirectToAuthorization(url) {
      const pending = callbacks.waitForCode(expectedState);
      pending.catch(() => {}); // a sign-in nobody waits for any more must not end the host
      this.pendingSignIn = pending;
      open(url.href);
    },
    pendingSignIn: null,
  };
}
