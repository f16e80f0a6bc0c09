// Test page: the "Tasks" and "Agents" sections and the chat's approval dialog with the program's own
// components, talking to the service stand-in with the token given as ?token=. It stands where the
// account hub will place the sections; ?view=hub-tasks and ?view=hub-agents show them inside the hub
// itself, in the theme ?theme= names; ?view=chat shows a chat driven by the real turn driver.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/index.css";
import "../../src/chat/app.css";
import { windowAgentClient } from "../../src/account/backgroundAgents";
import { RUNTIME_WAKE_EVENT } from "../../src/account/desktopRuntime";
import { findTaskAwaitingApproval } from "../../src/account/taskApproval";
import { BackgroundAgentsPanel } from "../../src/account/tasks/BackgroundAgentsPanel";
import { TaskList } from "../../src/account/tasks/TaskList";
import { defaultTurnDeps } from "../../src/chat/chatServices";
import { ChatCoresProvider } from "../../src/chat/chatHooks";
import { useCoreSlice } from "../../src/service/coreSlice";
import { ChatMessages } from "../../src/chat/ChatMessages";
import { requireServiceBaseUrl } from "../../src/service/serviceUrl";
import { TaskApprovalDialog } from "../../src/chat/TaskApprovalDialog";
import { TurnDriver } from "../../src/conversation/turnDriver";
import { en } from "../../src/i18n/tables";
import { AccountHub } from "../../src/chat/hub/AccountHub";
import { ThemeProvider } from "../../src/look/theme/ThemeProvider";
import { THEME_CONFIG } from "../../src/look/theme/themeStore";
import { ToastProvider, useToast } from "../../src/look/toast/ToastProvider";

const params = new URLSearchParams(location.search);
const token = params.get("token");
const view = params.get("view") ?? "tasks";
const hubSection = view === "hub-tasks" ? "tasks" : view === "hub-agents" ? "agents" : null;
if (hubSection) localStorage.setItem(THEME_CONFIG.modeStorageKey, params.get("theme") ?? "dark");
const client = windowAgentClient(
  requireServiceBaseUrl(),
  () => token,
  async () => token,
);
const wakes: number[] = [];
(window as unknown as { __wakes: number[] }).__wakes = wakes;
window.addEventListener(RUNTIME_WAKE_EVENT, () => wakes.push(Date.now()));

// The hub's own panels build their client from the token, as in the main window.
function Hub({ section }: { section: "tasks" | "agents" }) {
  return (
    <ThemeProvider>
      <AccountHub
        accessToken={token}
        profile={{ displayName: "Ana", email: "ana@example.test", photoURL: null, initials: "A" }}
        initialSection={section}
        onClose={() => {}}
        onSignOut={() => {}}
        onCheckForUpdates={async () => "up-to-date"}
        onAvatarUpdated={() => {}}
        onAvatarBusy={() => {}}
      />
    </ThemeProvider>
  );
}

function Sections() {
  const { showToast } = useToast();
  return (
    <main style={{ width: "100%", maxWidth: 760, margin: "0 auto", padding: 24, boxSizing: "border-box" }}>
      {view === "agents" ? (
        <BackgroundAgentsPanel accessToken={token} locale="en" notify={showToast} client={client} />
      ) : (
        <TaskList accessToken={token} locale="en" notify={showToast} client={client} />
      )}
    </main>
  );
}

// The chat: a task turn through the real driver; its card is followed and, once it waits, the dialog opens.
function Chat({ driver }: { driver: TurnDriver }) {
  const messages = useCoreSlice(driver.runs, (s) => s.messages);
  const busy = useCoreSlice(driver.runs, (s) => s.busy);
  // The hold follows the chat screen's own rule, as the dialog does.
  const awaiting = useCoreSlice(driver.runs, (s) => findTaskAwaitingApproval(s.messages) !== null);
  useEffect(() => driver.setDialogsOpen(awaiting), [driver, awaiting]);
  return (
    <ChatCoresProvider value={driver}>
      <main className="main-viewport main-viewport--chat">
        <div className="chat-stage chat-stage--messages" data-busy={busy}>
          <ChatMessages messages={messages} busy={busy} />
        </div>
      </main>
      <TaskApprovalDialog locale="en" />
    </ChatCoresProvider>
  );
}

function Page() {
  const { showToast } = useToast();
  const [driver] = useState(() =>
    view === "chat"
      ? new TurnDriver({
          ...defaultTurnDeps,
          notify: (text, tone) => showToast(text, tone === "error" ? "error" : "success"),
          strings: () => en,
          getAccessToken: async () => ({ token, status: "ok" }),
          createBackgroundAgentClient: () => client,
          listConversations: async () => [],
          loadMessages: async () => [],
          onTurnStart: () => {},
          onNewChat: () => {},
        })
      : null,
  );
  useEffect(() => {
    if (!driver) return;
    if (token) driver.signedIn(token);
    (window as unknown as { __driver: TurnDriver }).__driver = driver;
  }, [driver]);
  return (
    <div className="app-frame">
      <div className="app-root theme-corv" style={{ height: "100%", overflowY: "auto" }}>
        {driver ? <Chat driver={driver} /> : hubSection ? <Hub section={hubSection} /> : <Sections />}
      </div>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <Page />
  </ToastProvider>,
);
document.body.dataset.ready = "true";
