// The sign-in fields of the sidebar's panel and of the re-authentication sheet: e-mail and password,
// the hosted sign-in with Google or Apple (waiting for the browser, with a cancel), and the sheet's
// way out. Failures come as toasts from the account core; the fields keep what was typed.
import { useEffect, useRef, type FormEvent } from "react";
import { useLocale } from "../i18n/locale";
import { useAccount, useAccountCore } from "./accountHooks";
import type { Provider } from "./session";

function SignInFields({ focusPassword = false }: { focusPassword?: boolean }) {
  const { locale: t } = useLocale();
  const account = useAccountCore();
  const email = useAccount((s) => s.email);
  const password = useAccount((s) => s.password);
  const busy = useAccount((s) => s.providerBusy);
  const passwordRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focusPassword) passwordRef.current?.focus();
  }, [focusPassword]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!email.trim() || !password || busy !== null) return;
    void account.passwordSignIn();
  };
  const provider = (p: Provider, label: string) => (
    <button type="button" className="glass-btn sign-in-provider" data-provider={p} disabled={busy !== null} onClick={() => void account.providerSignIn(p)}>
      {busy === p ? t.signInWaitingBrowser : label}
    </button>
  );

  return (
    <form className="sign-in-form" onSubmit={submit} aria-label={t.signInButton}>
      <label>
        <span>{t.signInEmail}</span>
        <input type="email" autoComplete="username" value={email} onChange={(e) => account.setEmail(e.target.value)} />
      </label>
      <label>
        <span>{t.signInPassword}</span>
        <input ref={passwordRef} type="password" autoComplete="current-password" value={password} onChange={(e) => account.setPassword(e.target.value)} />
      </label>
      <button type="submit" className="glass-btn sign-in-submit" disabled={!email.trim() || !password || busy !== null}>
        {t.signInButton}
      </button>
      <p className="sign-in-or">{t.signInOr}</p>
      {provider("Google", t.signInGoogle)}
      {provider("Apple", t.signInApple)}
      {busy !== null && (
        <button type="button" className="sign-in-cancel" onClick={account.cancelProvider}>
          {t.signInCancel}
        </button>
      )}
    </form>
  );
}

/** The sidebar footer's sign-in while nobody is signed in. */
export function SignInPanel() {
  return (
    <div className="sign-in-panel">
      <SignInFields />
    </div>
  );
}

/** Over the chat while the service has rejected the session; the conversation stays underneath. */
export function ReauthSheet() {
  const { locale: t } = useLocale();
  const account = useAccountCore();
  return (
    <div className="reauth-backdrop">
      <div className="reauth-sheet" role="dialog" aria-modal="true" aria-labelledby="reauth-title">
        <h2 id="reauth-title">{t.reauthTitle}</h2>
        <p>{t.reauthLead}</p>
        <SignInFields focusPassword />
        <button type="button" className="reauth-sign-out" onClick={() => void account.signOut()}>
          {t.reauthSignOut}
        </button>
      </div>
    </div>
  );
}
