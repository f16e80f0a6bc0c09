// Test page: the profile's photo, "My assistant" and "Memory" sections with the program's own
// components, talking to the service stand-in with the token given as ?token=. It stands where the
// account hub will place them: the page keeps the profile and its cache as the main window does.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/index.css";
import "../../src/chat/app.css";
import { ProfilePhotoControl } from "../../src/account/avatarPicker";
import { MemorySection, PersonaSection } from "../../src/account/ProfileSections";
import { writeCachedProfile, type AccountProfile } from "../../src/account/profile";
import { useLocale } from "../../src/i18n/locale";
import { ToastProvider, useToast } from "../../src/shell/toast/ToastProvider";

const token = new URLSearchParams(location.search).get("token");

function ProfilePage() {
  const { locale: t } = useLocale();
  const { showToast } = useToast();
  const [profile, setProfile] = useState<AccountProfile>({ displayName: "Ana Ruiz", email: "ana@corvantis.test", photoURL: null, initials: "AR" });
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
          onUploaded={(url) => {
            const next = { ...profile, photoURL: url };
            writeCachedProfile(next);
            setProfile(next);
          }}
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
    <ProfilePage />
  </ToastProvider>,
);
document.body.dataset.ready = "true";
