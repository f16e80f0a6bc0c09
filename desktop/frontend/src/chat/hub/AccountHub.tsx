// The account hub: a modal sheet with a navigation column of sections and the selected section's panel.
// The profile, tasks and agents panels, the appearance block, the key block and the wallpaper picker
// belong to their own folders; the hub places them and owns the language and session blocks.

import { useEffect, useRef, useState } from "react";
import { useLocale } from "../../i18n/locale";
import type { LocaleCode, LocaleStrings } from "../../i18n/types";
import { ProfilePhotoControl, type PhotoMedia, type PhotoUpload } from "../../account/avatarPicker";
import { MemorySection, PersonaSection } from "../../account/ProfileSections";
import { BackgroundAgentsPanel } from "../../account/tasks/BackgroundAgentsPanel";
import { TaskList } from "../../account/tasks/TaskList";
import { useAgentTexts } from "../../account/useAgentTexts";
import { WallpaperSection } from "../../account/wallpaperPicker/WallpaperSection";
import { AppearanceSettings } from "../../look/theme/AppearanceSettings";
import { useToast } from "../../look/toast/ToastProvider";
import { useModalLayer } from "../../look/modalLayer";
import { getAppVersion, type UpdateCheckResult } from "../../shell/update/appUpdate";
import { isDirectModelEnabled } from "../../conversation/buildConfig";
import { ClaudeKeySection } from "../direct/ClaudeKeySection";
import type { HubProfile } from "../../hub/hubProfile";
import { allowedSection, shownSections, type HubSection } from "../../hub/hubSections";
import "./accountHub.css";

export interface AccountHubProps {
  onClose: () => void;
  onSignOut: () => void | Promise<void>;
  onCheckForUpdates: () => Promise<UpdateCheckResult>;
  accessToken?: string | null;
  profile: HubProfile | null;
  onAvatarUpdated: (url: string) => void;
  onAvatarBusy: (busy: boolean) => void;
  initialSection?: HubSection;
  /** The photo upload and picture handling; the service's and the browser's when absent. */
  photo?: { upload?: PhotoUpload; media?: PhotoMedia };
}

type Notify = (text: string, tone?: "success" | "error") => void;

function navEntry(section: HubSection, t: LocaleStrings, agents: Readonly<Record<string, string>>): [string, string] {
  switch (section) {
    case "profile":
      return [t.accountNavProfile, t.accountNavProfileHint];
    case "tasks":
      return [agents.agentNav, agents.tasksNavHint];
    case "agents":
      return [agents.agentTabAgents, agents.agentsNavHint];
    case "configurations":
      return [t.accountNavConfigurations, t.accountNavConfigurationsHint];
    case "themePreview":
      return [t.accountNavThemePreview, t.accountNavThemePreviewHint];
  }
}

function LanguageBlock() {
  const { locale: t, code, setLocale } = useLocale();
  const choose = (next: LocaleCode) => {
    if (next !== code) setLocale(next);
  };
  return (
    <section className="hub-block">
      <h3 className="hub-block-title">{t.accountLanguageTitle}</h3>
      <p className="hub-block-lead">{t.accountLanguageLead}</p>
      <div className="hub-choices" role="group" aria-label={t.accountLanguageTitle}>
        {(["en", "es"] as const).map((c) => (
          <button
            key={c}
            type="button"
            className={c === code ? "glass-btn glass-btn-primary" : "glass-btn"}
            aria-pressed={c === code}
            onClick={() => choose(c)}
          >
            {c === "en" ? t.accountLanguageEn : t.accountLanguageEs}
          </button>
        ))}
      </div>
      <p className="hub-block-note">{t.accountLanguageNote}</p>
    </section>
  );
}

interface ApplicationState {
  version: string | null;
  checking: boolean;
  check: () => void;
}

/** The installed version, asked once per opening, and the hub's check: both outlive a visit to the configurations. */
function useApplicationState(onCheck: () => Promise<UpdateCheckResult>, notify: Notify): ApplicationState {
  const { locale: t } = useLocale();
  const [version, setVersion] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  useEffect(() => {
    let live = true;
    void getAppVersion().then((v) => {
      if (live) setVersion(v);
    });
    return () => {
      live = false;
    };
  }, []);
  const check = async () => {
    setChecking(true);
    let result: UpdateCheckResult;
    try {
      result = await onCheck();
    } catch {
      result = "error";
    }
    setChecking(false);
    const toast: Record<UpdateCheckResult, [string, "success" | "error"]> = {
      "up-to-date": [t.accountUpdateLatest, "success"],
      "update-found": [t.accountUpdateFound, "success"],
      skipped: [t.accountUpdateSkipped, "success"],
      error: [t.updateStatusError, "error"],
    };
    notify(...toast[result]);
  };
  return { version, checking, check: () => void check() };
}

function ApplicationBlock({ version, checking, check }: ApplicationState) {
  const { locale: t } = useLocale();
  return (
    <section className="hub-block">
      <h3 className="hub-block-title">{t.accountApplicationTitle}</h3>
      <p className="hub-block-lead">
        {t.accountInstalledVersion} <span data-testid="hub-installed-version">{version ?? "…"}</span>
      </p>
      <div className="hub-choices">
        <button type="button" className="glass-btn glass-btn-primary hub-check-updates" disabled={checking} onClick={check}>
          {checking ? t.accountCheckingUpdates : t.accountCheckUpdates}
        </button>
      </div>
    </section>
  );
}

function SessionBlock({ onSignOut, onClose }: { onSignOut: AccountHubProps["onSignOut"]; onClose: () => void }) {
  const { locale: t } = useLocale();
  return (
    <section className="hub-block">
      <h3 className="hub-block-title">{t.accountSessionTitle}</h3>
      <p className="hub-block-lead">{t.accountSessionCopy}</p>
      <div className="hub-choices">
        <button
          type="button"
          className="glass-btn hub-sign-out"
          onClick={async () => {
            await onSignOut();
            onClose();
          }}
        >
          {t.accountSignOut}
        </button>
      </div>
    </section>
  );
}

function Configurations({ application, onSignOut, onClose }: { application: ApplicationState; onSignOut: AccountHubProps["onSignOut"]; onClose: () => void }) {
  const { locale: t } = useLocale();
  return (
    <>
      <h2 className="hub-panel-title">{t.accountConfigurationsTitle}</h2>
      <p className="hub-panel-lead">{t.accountConfigurationsLead}</p>
      <LanguageBlock />
      <section className="hub-block">
        <AppearanceSettings />
      </section>
      {isDirectModelEnabled() && (
        <section className="hub-block" data-testid="hub-key-block">
          <ClaudeKeySection />
        </section>
      )}
      <ApplicationBlock {...application} />
      <SessionBlock onSignOut={onSignOut} onClose={onClose} />
    </>
  );
}

export function AccountHub(props: AccountHubProps) {
  const { onClose, onSignOut, onCheckForUpdates, accessToken = null, profile, onAvatarUpdated, onAvatarBusy, initialSection = "profile", photo } = props;
  const { locale: t, code } = useLocale();
  const agents = useAgentTexts();
  const { showToast } = useToast();
  const application = useApplicationState(onCheckForUpdates, showToast);
  const signedIn = Boolean(accessToken);
  const [selected, setSelected] = useState<HubSection>(() => allowedSection(initialSection, signedIn));
  const section = allowedSection(selected, signedIn);
  useEffect(() => {
    if (section !== selected) setSelected(section);
  }, [section, selected]);
  // A dialog: it holds the focus, and Escape closes it (never reaching a running turn behind it).
  const sheet = useRef<HTMLDivElement>(null);
  useModalLayer(true, sheet, { holdFocus: true, onEscape: onClose });

  const panel = (() => {
    switch (section) {
      case "profile":
        return (
          <>
            <ProfilePhotoControl
              photoURL={profile?.photoURL ?? null}
              initials={profile?.initials ?? ""}
              accessToken={accessToken}
              notify={showToast}
              onUploaded={onAvatarUpdated}
              onBusy={onAvatarBusy}
              upload={photo?.upload}
              media={photo?.media}
            />
            <h2 className="hub-panel-title">{t.accountProfileTitle}</h2>
            <p className="hub-panel-lead">{t.accountProfileLead}</p>
            <PersonaSection accessToken={accessToken} />
            <MemorySection accessToken={accessToken} notify={showToast} />
          </>
        );
      case "tasks":
        return (
          <>
            <h2 className="hub-panel-title">{agents.agentNav}</h2>
            <TaskList accessToken={accessToken} locale={code} notify={showToast} showHeading={false} />
          </>
        );
      case "agents":
        return <BackgroundAgentsPanel accessToken={accessToken} locale={code} notify={showToast} />;
      case "configurations":
        return <Configurations application={application} onSignOut={onSignOut} onClose={onClose} />;
      case "themePreview":
        return <WallpaperSection notify={showToast} />;
    }
  })();

  return (
    <div ref={sheet} className="hub-sheet" role="dialog" aria-modal="true" aria-labelledby="hub-title" tabIndex={-1}>
      <div className="hub-header" data-toast-clear>
        <div>
          <h1 id="hub-title" className="hub-title">
            {t.accountTitle}
          </h1>
          <p className="hub-subtitle">{t.accountSubtitle}</p>
        </div>
        <button type="button" className="hub-close" onClick={onClose}>
          {t.accountClose}
        </button>
      </div>
      <div className="hub-body">
        <nav className="hub-nav" aria-label={t.accountTitle}>
          {shownSections(signedIn).map((s) => {
            const [label, hint] = navEntry(s, t, agents);
            return (
              <button
                key={s}
                type="button"
                className="hub-nav-entry"
                data-section={s}
                aria-current={s === section ? "page" : undefined}
                onClick={() => setSelected(s)}
              >
                <span className="hub-nav-label">{label}</span>
                <span className="hub-nav-hint">{hint}</span>
              </button>
            );
          })}
        </nav>
        <div className="hub-panel" data-testid={`hub-panel-${section}`}>
          {panel}
        </div>
      </div>
    </div>
  );
}

/** The hub in its overlay over the main window below its title bar, whose buttons stay in reach. */
export default function AccountHubOverlay(props: AccountHubProps) {
  return (
    <div className="hub-overlay">
      <AccountHub {...props} />
    </div>
  );
}
