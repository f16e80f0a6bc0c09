// The composer under the chat: text (Enter sends, Shift+Enter breaks the line), attached files,
// the one-shot image and task modes, agent mode with its permission mode, and send or stop.
import { Bot, ImagePlus, ListTodo, Paperclip, Send, Square, X } from "lucide-react";
import { useRef } from "react";
import { AgentPermissionMode } from "../agent/PermissionModeMenu";
import type { LocaleStrings } from "../i18n/types";
import { useChatCores, useComposer, useRun } from "./chatHooks";

export function Composer({ t, showStop }: { t: LocaleStrings; showStop: boolean }) {
  const { composer, runs } = useChatCores();
  const fileInput = useRef<HTMLInputElement>(null);
  const text = useComposer((s) => s.composer);
  const files = useComposer((s) => s.files);
  const imageMode = useComposer((s) => s.tools.image);
  const taskMode = useComposer((s) => s.tools.task);
  const agentMode = useComposer((s) => s.agentMode);
  const busy = useRun((s) => s.busy);
  const otherChatRuns = useRun((s) => s.runChatId !== s.activeChatId);
  const placeholder = busy
    ? otherChatRuns
      ? t.composerPlaceholderOtherChat
      : t.composerPlaceholderBusy
    : imageMode
      ? t.composerPlaceholderImage
      : t.composerPlaceholder;
  return (
    <div className="composer">
      {files.length > 0 && (
        <div className="composer-files">
          {files.map((f, i) => (
            <span key={`${f.name}-${i}`} className="chat-badge composer-file">
              {f.name}
              <button type="button" aria-label={t.removeFileAria(f.name)} onClick={() => composer.removeFile(i)}>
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
        value={text}
        rows={2}
        onChange={(e) => composer.setComposer(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            composer.submitComposer();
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
            composer.addFiles(list);
            e.target.value = "";
          }}
        />
        <button type="button" className="title-bar-button" title={t.toolAttach} aria-label={t.toolAttach} onClick={() => fileInput.current?.click()}>
          <Paperclip size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={t.toolCreateImageTitle}
          aria-label={t.toolCreateImageTitle}
          aria-pressed={imageMode}
          onClick={() => composer.setTools((s) => ({ ...s, image: !s.image, task: !s.image ? false : s.task }))}
        >
          <ImagePlus size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={t.toolTaskTitle}
          aria-label={t.toolTaskTitle}
          aria-pressed={taskMode}
          onClick={() => composer.setTools((s) => ({ ...s, task: !s.task, image: !s.task ? false : s.image, social: false, travel: false, map: false }))}
        >
          <ListTodo size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-label={agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-pressed={agentMode}
          onClick={() => composer.setAgentMode(!agentMode)}
        >
          <Bot size={16} aria-hidden="true" />
        </button>
        {agentMode && <AgentPermissionMode t={t} />}
        <span className="composer-spacer" />
        {showStop ? (
          <button type="button" className="glass-btn composer-stop" onClick={() => runs.stopRun()}>
            <Square size={14} aria-hidden="true" /> {t.composerStop}
          </button>
        ) : null}
        <button type="button" className="glass-btn composer-send" aria-label={t.composerSend} onClick={() => composer.submitComposer()}>
          <Send size={14} aria-hidden="true" /> {t.composerSend}
        </button>
      </div>
    </div>
  );
}
