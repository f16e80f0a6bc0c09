// The sidebar's footer: the sign-in panel while signed out; while signed in the reconnecting notice
// and the account button with the profile (or the greeting name, the typed e-mail and initials),
// which opens the account hub on the profile.
import { useSession } from "../chatHooks";
import { useLocale } from "../../i18n/locale";
import { useAccount } from "../../account/accountHooks";
import { SignInPanel } from "../../account/SignInForm";
import { AccountButton } from "./AccountButton";
import { CONVERSATION_TEXTS } from "../../i18n/areas/conversations";
import { useAccountHubAccess } from "../hub/hubContext";
import { shownProfile } from "../../hub/hubProfile";

export function AccountFooter() {
  const { locale: t } = useLocale();
  const signedIn = useSession((s) => s.token !== null);
  const banner = useSession((s) => s.banner);
  const profile = useAccount((s) => s.profile);
  const greetingName = useAccount((s) => s.greetingName);
  const email = useAccount((s) => s.email);
  const hub = useAccountHubAccess();
  if (!signedIn) return <SignInPanel />;
  return (
    <div className="account-footer">
      {banner === "reconnecting" && (
        <p className="chat-reconnecting" role="status">
          {t.reconnecting}
        </p>
      )}
      <AccountButton
        profile={shownProfile({ profile, greetingName, email })}
        pending={hub?.avatarBusy ?? false}
        tooltip={CONVERSATION_TEXTS[t.code].sidebar.accountSettings}
        onClick={() => hub?.open("profile")}
      />
    </div>
  );
}
