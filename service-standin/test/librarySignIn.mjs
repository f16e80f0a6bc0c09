// Signs in to the stand-in's user pool the way the desktop program does: with the sign-in library the
// front end ships (installed by its package-lock), so the pool's answers are checked by the real client.
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const LIBRARY = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../desktop/frontend/node_modules/aws-amplify/dist/esm");
const load = (sub) => import(pathToFileURL(path.join(LIBRARY, sub)).href);
const [{ Amplify }, auth] = await Promise.all([load("index.mjs"), load("auth/index.mjs")]);
export { auth };

export function configure(standin) {
  Amplify.configure({
    Auth: { Cognito: { userPoolId: "us-east-1_CorvStandin", userPoolClientId: "corvantis-desktop", userPoolEndpoint: `${standin.url}/user-pool` } },
  });
}

/** Signs in (after signing out whoever was) and gives the access, id and refresh tokens. */
export async function signInThroughLibrary(standin, email, password) {
  configure(standin);
  await auth.signOut().catch(() => undefined);
  const r = await auth.signIn({ username: email, password });
  if (!r.isSignedIn) throw new Error(`sign-in stopped at ${r.nextStep.signInStep}`);
  const { tokens } = await auth.fetchAuthSession();
  return { access: tokens.accessToken.toString(), id: tokens.idToken?.toString() ?? null };
}
