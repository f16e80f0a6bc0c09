import { lazy, memo, Suspense, useEffect, useMemo, useState, type ComponentType, type LazyExoticComponent } from "react";
import { AccountProvider } from "../account/accountHooks";
import { useDesktopRuntime } from "../account/desktopRuntime";
import { receiveLinks } from "../account/session";
import { ReauthSheet } from "../account/SignInForm";
import type { LocaleStrings } from "../i18n/types";
import { useLocale } from "../i18n/locale";
import { isDesktopShell } from "../shell/bridge";
import { watchLinks } from "../shell/deepLinks";
import { receiveSocialLinks } from "../rich/social/socialLinks";
import { WallpaperLayer } from "../look/wallpaper/WallpaperLayer";
import { ChatCoresProvider } from "./chatHooks";
import { useCoreSlice } from "../service/coreSlice";
import { defaultChatServices, type ChatServices } from "./chatServices";
import type { ScreenProps } from "../screens/screen";
import { TaskApprovalDialog } from "./TaskApprovalDialog";
import { TitleBar } from "./TitleBar";
import { useChatCore, useChatCoreView, useWholeTurnWhile, type ChatScreenCore } from "./useChatCore";
import { selectTaskAwaitingApproval } from "../conversation/turn/taskTurn";
import { useOrbBridge } from "./useOrbBridge";
import { AccountHubProvider } from "./hub/hubContext";
import { shownProfile } from "../hub/hubProfile";
import type { HubSection } from "../hub/hubSections";
import { useAppUpdates, useUpdateCore } from "./update/useAppUpdates";
import { useVoiceControls, VoiceButton, VoiceControls, VoiceControlsProvider } from "./voice/voiceControls";
import "./app.css";

interface ScreenView {
  signedOut: boolean;
}

/** One screen of the main window: the first whose `shows` holds is the one on display. */
interface Screen {
  name: string;
  shows(view: ScreenView): boolean;
  Component: LazyExoticComponent<ComponentType<ScreenProps>>;
}

// Each screen is a chunk of its own, fetched when it is first shown.
const SCREENS: readonly Screen[] = [
  { name: "sign-in", shows: (v) => v.signedOut, Component: lazy(() => import("./screens/SignInScreen")) },
  { name: "chat", shows: () => true, Component: lazy(() => import("./screens/ChatScreen")) },
];

// The hub and the update prompt are chunks of their own: most runs never show them.
const AccountHubOverlay = lazy(() => import("./hub/AccountHub"));
const UpdatePrompt = lazy(() => import("./update/UpdatePrompt"));

const MemoTitleBar = memo(TitleBar);

// The orb reads the whole chat state, so its bridge lives in this small part of the window. While the orb
// shows, it renders again on every change of the turn (streamed pieces included) to publish it; without
// the orb, only the sign-in and the page's own state render it.
const OrbTitleBar = memo(function OrbTitleBar({ t, screen }: { t: LocaleStrings; screen: ChatScreenCore }) {
  const core = useChatCoreView(screen);
  const signedIn = useCoreSlice(screen.cores.session, (s) => s.token !== null);
  const orb = useOrbBridge(core, t);
  useWholeTurnWhile(screen, orb.orbMode);
  const voice = useVoiceControls();
  const busy = useCoreSlice(screen.cores.runs, (s) => s.busy);
  const voiceButton = useMemo(() => (voice ? <VoiceButton t={t} controls={voice} disabled={!signedIn || busy} /> : null), [voice, t, signedIn, busy]);
  return <MemoTitleBar t={t} orbMode={orb.orbMode} signedIn={signedIn} onToggleOrb={orb.toggleOrbMode} voice={voiceButton} />;
});

export function App({ services = defaultChatServices }: { services?: ChatServices }) {
  const { locale: t, code } = useLocale();
  const screen = useChatCore(services);
  const { cores, account } = screen;
  const { runs, session } = cores;
  // Only what the window itself shows or decides on; the screens read their own slices.
  const token = useCoreSlice(session, (s) => s.token);
  const banner = useCoreSlice(session, (s) => s.banner);
  const reauthEmail = useCoreSlice(session, (s) => s.reauthEmail);
  // While the service offers this computer to the user's background agents, the window serves their local steps.
  // Only the desktop shell can save and open reports, so a plain browser page never offers itself.
  useDesktopRuntime(isDesktopShell() ? token : null, account.getAccessTokenRetry);
  // The sheet opens with the e-mail of who was signed in.
  useEffect(() => {
    if (banner === "reauth" && reauthEmail) account.setEmail(reauthEmail);
  }, [account, banner, reauthEmail]);
  const taskAwaiting = useCoreSlice(runs, selectTaskAwaitingApproval) !== null;
  const voice = useMemo(() => new VoiceControls(screen.startVoiceSession, screen.stopVoiceSession), [screen.startVoiceSession, screen.stopVoiceSession]);
  useEffect(() => voice.show(screen.voiceState), [voice, screen.voiceState]);

  const profile = useCoreSlice(account, (s) => s.profile);
  const greetingName = useCoreSlice(account, (s) => s.greetingName);
  const typedEmail = useCoreSlice(account, (s) => s.email);
  const updates = useUpdateCore(services.updates);
  const update = useAppUpdates(updates, { token, locale: code, displayName: greetingName, defaultNotes: t.updateReleaseNotes });
  // The hub's section while it shows; every opening starts again at the section it is opened on.
  const [hub, setHub] = useState<HubSection | null>(null);
  const [avatarBusy, setAvatarBusy] = useState(false);
  const hubAccess = useMemo(() => ({ open: (section: HubSection = "profile") => setHub(section), avatarBusy }), [avatarBusy]);

  // Links of the program's scheme: the one it started with and each one a second launch hands over.
  // One watch for the page's links: the sign-in receiver and the social accounts' receiver each take theirs.
  useEffect(
    () =>
      watchLinks((urls) => {
        receiveLinks(urls);
        receiveSocialLinks(urls);
      }),
    [],
  );

  // The page's own title bar was there to drag the window while the app loaded.
  useEffect(() => {
    document.querySelector(".boot-titlebar")?.classList.add("hidden");
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A layer (a dialog, a menu, an opened offer) that took Escape has had it: the turn goes on.
      if (e.key !== "Escape" || e.defaultPrevented) return;
      if (runs.handleEscape(taskAwaiting)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [runs, taskAwaiting]);

  useEffect(() => runs.stage.setDialogsOpen(taskAwaiting), [runs, taskAwaiting]);

  const view: ScreenView = { signedOut: token === null && banner !== "reauth" };
  const { Component: Screen } = SCREENS.find((s) => s.shows(view)) ?? SCREENS[SCREENS.length - 1];

  return (
    <ChatCoresProvider value={cores}>
      <AccountProvider value={account}>
        <AccountHubProvider value={hubAccess}>
          <VoiceControlsProvider value={voice}>
            <div className="app-frame">
              <WallpaperLayer />
              <div className="app-root theme-corv" data-testid="main-app">
                <OrbTitleBar t={t} screen={screen} />
                <div className="app-body">
                  <Suspense fallback={null}>
                    <Screen t={t} signedIn={screen.signedInWith} startNewChat={screen.startNewChat} openChat={screen.openChat} />
                  </Suspense>
                </div>
                {taskAwaiting && token !== null && <TaskApprovalDialog locale={t.code} />}
                {banner === "reauth" && token !== null && <ReauthSheet />}
                {hub !== null && (
                  <Suspense fallback={null}>
                    <AccountHubOverlay
                      initialSection={hub}
                      onClose={() => setHub(null)}
                      onSignOut={() => account.signOut()}
                      onCheckForUpdates={updates.runUpdateCheck}
                      accessToken={token}
                      profile={shownProfile({ profile, greetingName, email: typedEmail })}
                      onAvatarUpdated={(url) => account.photoUploaded(url)}
                      onAvatarBusy={setAvatarBusy}
                      photo={services.photo}
                    />
                  </Suspense>
                )}
                {update.offer && (
                  <Suspense fallback={null}>
                    <UpdatePrompt
                      offer={update.offer}
                      phase={update.phase}
                      busy={update.busy}
                      note={update.note}
                      onInstall={() => void updates.installUpdate()}
                      onLater={updates.dismissUpdate}
                    />
                  </Suspense>
                )}
              </div>
            </div>
          </VoiceControlsProvider>
        </AccountHubProvider>
      </AccountProvider>
    </ChatCoresProvider>
  );
}
