// The e-mail and password form of the service's own sign-in: used on the signed-out screen and
// in the re-authentication sheet. A success hands the new access token to the caller.
import { useState, type FormEvent } from "react";
import { useLocale } from "../i18n/locale";
import { signInWithPassword } from "./session";
import { classifySignInError } from "./signInError";

export function SignInForm({ initialEmail = "", onSignedIn }: { initialEmail?: string; onSignedIn: (token: string) => void }) {
  const { locale: t } = useLocale();
  const [email, setEmail] = useState(initialEmail);
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!email.trim() || !password || busy) return;
    setBusy(true);
    setError("");
    try {
      const session = await signInWithPassword(email, password);
      setPassword("");
      onSignedIn(session.accessToken);
    } catch (err) {
      setError(t.loginError(classifySignInError(err)) || t.loginFailed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="sign-in-form" onSubmit={(e) => void submit(e)} aria-label={t.signInButton}>
      <label>
        <span>{t.signInEmail}</span>
        <input type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} />
      </label>
      <label>
        <span>{t.signInPassword}</span>
        <input type="password" autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} />
      </label>
      {error && (
        <p className="sign-in-error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" className="glass-btn sign-in-submit" disabled={!email.trim() || !password || busy}>
        {busy ? t.signingIn : t.signInButton}
      </button>
    </form>
  );
}

/** Over the chat while the service has rejected the session; the conversation stays underneath. */
export function ReauthSheet({ email, onSignedIn, onSignOut }: { email: string; onSignedIn: (token: string) => void; onSignOut: () => void }) {
  const { locale: t } = useLocale();
  return (
    <div className="reauth-backdrop">
      <div className="reauth-sheet" role="dialog" aria-modal="true" aria-labelledby="reauth-title">
        <h2 id="reauth-title">{t.reauthTitle}</h2>
        <p>{t.reauthLead}</p>
        <SignInForm initialEmail={email} onSignedIn={onSignedIn} />
        <button type="button" className="reauth-sign-out" onClick={onSignOut}>
          {t.reauthSignOut}
        </button>
      </div>
    </div>
  );
}
