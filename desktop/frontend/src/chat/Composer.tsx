// The composer under the chat: text (Enter sends, Shift+Enter breaks the line), attached files,
// the one-shot image and task modes, agent mode, and send or stop.
import { Bot, ImagePlus, ListTodo, Paperclip, Send, Square, X } from "lucide-react";
import { useRef } from "react";
import type { LocaleStrings } from "../i18n/types";
import type { TurnDriver, TurnState } from "./turnDriver";

export function Composer({ t, turn, driver, showStop }: { t: LocaleStrings; turn: TurnState; driver: TurnDriver; showStop: boolean }) {
  const fileInput = useRef<HTMLInputElement>(null);
  const placeholder = turn.busy
    ? turn.runChatId !== turn.activeChatId
      ? t.composerPlaceholderOtherChat
      : t.composerPlaceholderBusy
    : turn.tools.image
      ? t.composerPlaceholderImage
      : t.composerPlaceholder;
  return (
    <div className="composer">
      {turn.files.length > 0 && (
        <div className="composer-files">
          {turn.files.map((f, i) => (
            <span key={`${f.name}-${i}`} className="chat-badge composer-file">
              {f.name}
              <button type="button" aria-label={t.removeFileAria(f.name)} onClick={() => driver.removeFile(i)}>
                <X size={12} aria-hidden="true" />
              </button>
            </span>
          ))}
        </div>
      )}
      <textarea
        className="composer-input"
        aria-label={t.composerPlaceholder}
        placeholder={placeholder}
        value={turn.composer}
        rows={2}
        onChange={(e) => driver.setComposer(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            driver.submitComposer();
          }
        }}
      />
      <div className="composer-bar">
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          onChange={(e) => {
            const list = Array.from(e.target.files ?? []).map((file) => ({ name: file.name, type: file.type, file }));
            driver.addFiles(list);
            e.target.value = "";
          }}
        />
        <button type="button" className="title-bar-button" title={t.composerAttach} aria-label={t.composerAttach} onClick={() => fileInput.current?.click()}>
          <Paperclip size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={t.toolCreateImageTitle}
          aria-label={t.toolCreateImageTitle}
          aria-pressed={turn.tools.image}
          onClick={() => driver.setTools((s) => ({ ...s, image: !s.image, task: !s.image ? false : s.task }))}
        >
          <ImagePlus size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={t.toolTaskTitle}
          aria-label={t.toolTaskTitle}
          aria-pressed={turn.tools.task}
          onClick={() => driver.setTools((s) => ({ ...s, task: !s.task, image: !s.task ? false : s.image, social: false, travel: false, map: false }))}
        >
          <ListTodo size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={turn.agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-label={turn.agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-pressed={turn.agentMode}
          onClick={() => driver.setAgentMode(!turn.agentMode)}
        >
          <Bot size={16} aria-hidden="true" />
        </button>
        <span className="composer-spacer" />
        {showStop ? (
          <button type="button" className="glass-btn composer-stop" onClick={() => driver.stopRun()}>
            <Square size={14} aria-hidden="true" /> {t.composerStop}
          </button>
        ) : null}
        <button type="button" className="glass-btn composer-send" aria-label={t.composerSend} onClick={() => driver.submitComposer()}>
          <Send size={14} aria-hidden="true" /> {t.composerSend}
        </button>
      </div>
    </div>
  );
}
