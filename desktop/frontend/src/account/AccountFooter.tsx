// The sidebar's footer: the sign-in panel while signed out; while signed in the reconnecting notice
// and the account button with the profile (or the greeting name, the typed e-mail and initials).
import { useState } from "react";
import { useSession } from "../chat/chatHooks";
import { useLocale } from "../i18n/locale";
import { useAccount, useAccountCore } from "./accountHooks";
import { initialsOf } from "./profile";
import { SignInPanel } from "./SignInForm";

export function AccountFooter() {
  const { locale: t } = useLocale();
  const account = useAccountCore();
  const signedIn = useSession((s) => s.token !== null);
  const banner = useSession((s) => s.banner);
  const profile = useAccount((s) => s.profile);
  const greeting = useAccount((s) => s.greetingName);
  const email = useAccount((s) => s.email);
  const [menu, setMenu] = useState(false);
  if (!signedIn) return <SignInPanel />;
  const name = profile?.displayName ?? greeting;
  return (
    <div className="account-footer">
      {banner === "reconnecting" && (
        <p className="chat-reconnecting" role="status">
          {t.reconnecting}
        </p>
      )}
      <button type="button" className="account-button" aria-expanded={menu} onClick={() => setMenu((m) => !m)}>
        {profile?.photoURL ? (
          <img className="account-avatar" src={profile.photoURL} alt="" />
        ) : (
          <span className="account-avatar">{profile?.initials ?? initialsOf(greeting)}</span>
        )}
        <span className="account-names">
          <span className="account-name">{name}</span>
          <span className="account-email">{profile?.email ?? email}</span>
        </span>
      </button>
      {menu && (
        <button
          type="button"
          className="account-sign-out"
          onClick={() => {
            setMenu(false);
            void account.signOut();
          }}
        >
          {t.accountSignOut}
        </button>
      )}
    </div>
  );
}
