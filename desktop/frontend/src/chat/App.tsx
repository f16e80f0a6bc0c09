import { lazy, Suspense, useEffect, type ComponentType, type LazyExoticComponent } from "react";
import { ReauthSheet } from "../account/SignInForm";
import { signOutSession } from "../account/session";
import { useLocale } from "../i18n/locale";
import { ChatCoresProvider } from "./chatHooks";
import { defaultChatServices, type ChatServices } from "./chatServices";
import type { ScreenProps } from "./screens/screen";
import { TitleBar } from "./TitleBar";
import { useChatCore } from "./useChatCore";
import { useOrbBridge } from "./useOrbBridge";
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

export function App({ services = defaultChatServices }: { services?: ChatServices }) {
  const { locale: t } = useLocale();
  const core = useChatCore(services);
  const orb = useOrbBridge(core, t);
  const { cores } = core;
  const { runs } = cores;

  // The page's own title bar was there to drag the window while the app loaded.
  useEffect(() => {
    document.querySelector(".boot-titlebar")?.classList.add("hidden");
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && runs.handleEscape(core.taskAwaitingApproval !== null)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [runs, core.taskAwaitingApproval]);

  useEffect(() => runs.setDialogsOpen(core.taskAwaitingApproval !== null), [runs, core.taskAwaitingApproval]);

  const signOut = () => {
    core.signOut();
    void signOutSession();
  };

  const view: ScreenView = { signedOut: core.accessToken === null && core.banner !== "reauth" };
  const { Component: Screen } = SCREENS.find((s) => s.shows(view)) ?? SCREENS[SCREENS.length - 1];

  return (
    <ChatCoresProvider value={cores}>
      <div className="app-frame">
        <div className="app-root theme-corv" data-testid="main-app">
          <TitleBar t={t} orbMode={orb.orbMode} signedIn={core.signedIn} onToggleOrb={() => void orb.toggleOrbMode()} />
          <div className="app-body">
            <Suspense fallback={null}>
              <Screen t={t} signedIn={core.signedInWith} startNewChat={core.startNewChat} openChat={core.openChat} />
            </Suspense>
          </div>
          {core.banner === "reauth" && <ReauthSheet email={core.reauthEmail} onSignedIn={core.signedInWith} onSignOut={signOut} />}
        </div>
      </div>
    </ChatCoresProvider>
  );
}
