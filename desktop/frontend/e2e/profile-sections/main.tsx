// Test page: the profile's photo, "My assistant" and "Memory" sections with the program's own
// components, talking to the service stand-in with the token given as ?token=. It stands where the
// account hub will place them: the main window's account core keeps the profile and its cache.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/index.css";
import "../../src/chat/app.css";
import { ProfilePhotoControl } from "../../src/account/avatarPicker";
import { MemorySection, PersonaSection } from "../../src/account/ProfileSections";
import { AccountCore, type AccountChat, type AccountDeps } from "../../src/account/accountCore";
import { AccountProvider, useAccount, useAccountCore } from "../../src/account/accountHooks";
import type { AccountProfile } from "../../src/account/profile";
import { en } from "../../src/i18n/tables";
import { useLocale } from "../../src/i18n/locale";
import { ToastProvider, useToast } from "../../src/look/toast/ToastProvider";

const token = new URLSearchParams(location.search).get("token");
const signedIn: AccountProfile = { displayName: "Ana Ruiz", email: "ana@corvantis.test", photoURL: null, initials: "AR" };

// The account core signed in with the page's token; the sign-in library answers the profile above.
const chat: AccountChat = {
  session: { getState: () => ({ token }), isSameUser: () => true, isOtherUser: () => false, setStoredToken: () => {} },
  getTokenOrReauth: async () => token,
  signedIn: () => {},
  stopRun: () => {},
  signOut: () => {},
  refreshHistory: async () => {},
};
const deps = {
  hasStoredSession: async () => token !== null,
  storedAccessToken: () => token,
  getSignedInUser: async () => null,
  getAccountProfile: async () => signedIn,
} as Partial<AccountDeps> as AccountDeps;
const account = new AccountCore(
  chat,
  () => {},
  () => en,
  deps,
);
void account.start();

function ProfilePage() {
  const { locale: t } = useLocale();
  const { showToast } = useToast();
  const core = useAccountCore();
  const profile = useAccount((s) => s.profile) ?? signedIn;
  const [busy, setBusy] = useState(false);
  return (
    <div className="app-root theme-corv" style={{ height: "100%", overflowY: "auto" }}>
      <main style={{ maxWidth: 640, margin: "0 auto", padding: 24, display: "flex", flexDirection: "column", gap: 16 }} data-photo-busy={busy}>
        <ProfilePhotoControl
          photoURL={profile.photoURL}
          initials={profile.initials}
          accessToken={token}
          notify={showToast}
          onBusy={setBusy}
          onUploaded={(url) => core.photoUploaded(url)}
        />
        <h2 style={{ margin: 0 }}>{t.accountProfileTitle}</h2>
        <PersonaSection accessToken={token} />
        <MemorySection accessToken={token} notify={showToast} />
      </main>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <AccountProvider value={account}>
      <ProfilePage />
    </AccountProvider>
  </ToastProvider>,
);
document.body.dataset.ready = "true";
