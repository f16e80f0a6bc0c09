// Test page for the end-to-end run: one real turn against the service stand-in, rendered with
// the program's own message components.
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/index.css";
import "../../src/chat/app.css";
import { sendChatMessage } from "../../src/conversation/chatApi";
import { configureChatProtocol } from "../../src/service/chatDeps";
import { ChatMessages } from "../../src/chat/ChatMessages";
import type { ChatMessage } from "../../src/chat/chatServices";
import { ToastProvider } from "../../src/look/toast/ToastProvider";

configureChatProtocol({
  getClientContext: async () => ({ os: "windows", home_dir: "C:\\Users\\ana", desktop_dir: "", downloads_dir: "", username: "ana" }),
});

const params = new URLSearchParams(location.search);
const question = params.get("q") ?? "Show me a rich answer";

function Harness() {
  const [messages, setMessages] = useState<ChatMessage[]>([{ role: "user", content: question }]);
  const [state, setState] = useState("streaming");
  useEffect(() => {
    let answer = "";
    sendChatMessage({
      message: question,
      sessionId: crypto.randomUUID(),
      accessToken: params.get("token") ?? "dev-token",
      handlers: {
        onToken: (piece) => {
          answer += piece;
          setMessages([
            { role: "user", content: question },
            { role: "assistant", content: answer },
          ]);
        },
      },
    }).then(
      () => setState("done"),
      (err: Error) => setState(`failed: ${err.message}`),
    );
  }, []);
  return (
    <div className="app-frame">
      <div className="app-root theme-corv">
        <main className="main-viewport main-viewport--chat">
          <div className="chat-stage chat-stage--messages" data-state={state}>
            <ChatMessages messages={messages} busy={state === "streaming"} />
          </div>
        </main>
      </div>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      <Harness />
    </ToastProvider>
  </StrictMode>,
);
