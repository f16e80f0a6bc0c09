// The composer under the chat: the mode chips, the slash menu, the text (its keys and pastes are
// ComposerInput's), the tools menu, agent mode with its settings and permission mode, and send or stop.
import { Bot, Brain, Plus, SlidersHorizontal, Square, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { AgentPermissionMode } from "../agent/PermissionModeMenu";
import { getChatWorkspace } from "../agent/workspace";
import type { LocaleStrings } from "../i18n/types";
import { MAP_MODE_OFFERED, TRAVEL_MODE_OFFERED } from "../conversation/buildConfig";
import { useChatCores, useComposer, useRun, useSession } from "./chatHooks";
import { useCoreSlice } from "../service/coreSlice";
import { getUsageRecord } from "../account/usageRecord";
import { useToast } from "../look/toast/ToastProvider";
import { tierNames, tierUnavailableText, tierUsable } from "../conversation/composer/agentSettings";
import { AgentSettingsPopover, flyoutSideFor } from "./composer/AgentSettingsPopover";
import { ComposerInput } from "../conversation/composer/composerInput";
import { ComposerToolsMenu } from "./composer/ComposerToolsMenu";
import { MetalRingButton } from "./composer/MetalRingButton";
import { SlashMenu } from "./composer/SlashMenu";
import { useDirectChoice } from "./composer/useDirectChoice";
import type { ToolSwitches } from "../conversation/turn/composerCore";
import { selectTaskAwaitingApproval } from "./useChatCore";
import { AttachmentStrip } from "./attachments/AttachmentStrip";
import { attachComposerFiles } from "../conversation/attachments/attachFlow";
import { pickFiles } from "../conversation/attachments/pickFiles";
import { RecordingMeter, TranscriptionStrip, VideoStrip } from "./uploads/UploadStrips";
import { useVoiceControls, useVoiceState, VoiceControls, voiceOn } from "./voice/voiceControls";
import "./composer/composer.css";

const CHIP_MODES: (keyof ToolSwitches)[] = ["web", "image", "task", "social", "travel", "map"];

function chipLabel(t: LocaleStrings, mode: keyof ToolSwitches): string {
  switch (mode) {
    case "web":
      return t.toolWeb;
    case "image":
      return t.toolCreateImage;
    case "task":
      return t.toolTask;
    case "social":
      return t.toolSocial;
    case "travel":
      return t.modeChipTrip;
    default:
      return t.toolMap;
  }
}

/** The tools menu with the voice row's state, read here so that the composer itself does not follow it. */
function ToolsMenuWithVoice({
  voice,
  agentOn,
  onAgent,
  onReasoning,
  ...menu
}: Parameters<typeof ComposerToolsMenu>[0] & { voice: VoiceControls | null; agentOn: boolean; onAgent(): void; onReasoning(): void }) {
  const state = useVoiceState(voice ?? IDLE_VOICE);
  const on = voiceOn(state);
  return (
    <ComposerToolsMenu
      {...menu}
      desktop={voice ? { agentOn, onAgent, onReasoning, voiceOn: on, onVoice: () => (on ? voice.stop() : voice.start()) } : undefined}
    />
  );
}

const IDLE_VOICE = new VoiceControls(
  () => {},
  () => {},
);

export function Composer({ t, showStop }: { t: LocaleStrings; showStop: boolean }) {
  const cores = useChatCores();
  const { composer, runs, modes, settings: settingsStore, uploads } = cores;
  const voice = useVoiceControls();
  const up = useCoreSlice(uploads, (s) => s);
  const readyTranscription = useMemo(() => uploads.hasReadyTranscription(), [uploads, up.transcriptions]);
  const input = useMemo(() => new ComposerInput(composer, runs), [composer, runs]);
  const field = useRef<HTMLTextAreaElement>(null);
  const toolsButton = useRef<HTMLButtonElement>(null);
  const settingsButton = useRef<HTMLButtonElement>(null);
  const caretAfterPaste = useRef<number | null>(null);
  const [toolsOpen, setToolsOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const { showToast } = useToast();

  const text = useComposer((s) => s.composer);
  const files = useComposer((s) => s.files);
  const previewFile = useComposer((s) => s.previewFile);
  const tools = useComposer((s) => s.tools);
  const agentMode = useComposer((s) => s.agentMode);
  const busy = useRun((s) => s.busy);
  const otherChatRuns = useRun((s) => s.runChatId !== s.activeChatId);
  const taskAwaiting = useRun(selectTaskAwaitingApproval) !== null;
  const token = useSession((s) => s.token);
  const menuState = useCoreSlice(input, (s) => s);
  const settings = useCoreSlice(settingsStore, (s) => s);
  const agentOff = useMemo(() => () => composer.setAgentMode(false), [composer]);
  const direct = useDirectChoice(agentOff, agentMode);

  const suggestions = useMemo(() => input.suggestions(text), [input, text, menuState.hiddenFor]);
  const active = Math.min(menuState.active, Math.max(0, suggestions.length - 1));

  useLayoutEffect(() => {
    const caret = caretAfterPaste.current;
    if (caret === null || !field.current) return;
    caretAfterPaste.current = null;
    field.current.setSelectionRange(caret, caret);
  }, [text]);

  const activeChatId = useRun((s) => s.activeChatId);
  // The screen after sign-in, a new chat and an opened conversation all start with the cursor here.
  useEffect(() => field.current?.focus(), [activeChatId]);
  // A project binds its chat and turns agent mode on: read again when either changes.
  const workspaceName = useMemo(() => getChatWorkspace(activeChatId)?.name ?? null, [activeChatId, agentMode]);
  const placeholder = busy
    ? otherChatRuns
      ? t.composerPlaceholderOtherChat
      : t.composerPlaceholderBusy
    : tools.image
      ? t.composerPlaceholderImage
      : workspaceName
        ? t.composerPlaceholderProject(workspaceName)
        : t.composerPlaceholder;
  // A blank composer sends only ready transcriptions, and only while no turn runs.
  const sendDisabled = token === null || taskAwaiting || (text.trim() === "" && (busy || !readyTranscription));
  const chips = CHIP_MODES.filter((m) => tools[m]);

  return (
    <div className="composer">
      {chips.length > 0 && (
        <div className="composer-chips">
          {chips.map((m) => (
            <span key={m} className="chat-badge composer-chip" data-mode={m}>
              {chipLabel(t, m)}
              <button type="button" aria-label={t.modeChipRemove(chipLabel(t, m))} onClick={() => modes.turnOff(m)}>
                <X size={12} aria-hidden="true" />
              </button>
            </span>
          ))}
        </div>
      )}
      <AttachmentStrip
        files={files}
        locale={t}
        previewed={previewFile}
        onRemove={(i) => composer.removeFile(i)}
        onPreview={(i) => composer.setPreviewFile(files[i] ?? null)}
      />
      <VideoStrip videos={up.videos} locale={t} onRemove={(id) => uploads.removeVideo(id)} />
      <TranscriptionStrip items={up.transcriptions} locale={t} onRemove={(id) => uploads.removeTranscription(id)} />
      {up.recording && (
        <RecordingMeter level={up.level} label={t.transcriptionRecording} stopLabel={t.toolStopRecording} onStop={() => void uploads.stopDictation()} />
      )}
      <SlashMenu
        suggestions={suggestions}
        activeIndex={active}
        t={t}
        onPick={(s) => {
          input.pick(s, false);
          field.current?.focus();
        }}
        onHover={(i) => input.hover(i)}
      />
      <textarea
        ref={field}
        className="composer-input"
        aria-label={t.composerPlaceholder}
        placeholder={placeholder}
        value={text}
        rows={2}
        onChange={(e) => input.typed(e.target.value)}
        onKeyDown={(e) => {
          const handled = input.keyDown({
            key: e.key,
            shiftKey: e.shiftKey,
            isComposing: e.nativeEvent.isComposing,
            selectionStart: e.currentTarget.selectionStart,
            selectionEnd: e.currentTarget.selectionEnd,
          });
          if (handled) {
            e.preventDefault();
            // Escape that only hid the menu must not also stop the turn.
            if (e.key === "Escape") e.stopPropagation();
          }
        }}
        onPaste={(e) => {
          const pasted = e.clipboardData.getData("text/plain");
          const result = input.paste(e.currentTarget.selectionStart, e.currentTarget.selectionEnd, pasted);
          if (!result) return;
          e.preventDefault();
          caretAfterPaste.current = result.caret;
        }}
      />
      <div className="composer-bar">
        <button
          ref={toolsButton}
          type="button"
          className="title-bar-button"
          aria-label={t.toggleToolsAria}
          aria-haspopup="menu"
          aria-expanded={toolsOpen}
          onClick={() => setToolsOpen((o) => !o)}
        >
          <Plus size={16} aria-hidden="true" />
        </button>
        {toolsOpen && (
          <ToolsMenuWithVoice
            t={t}
            tools={tools}
            placement="floating"
            loading={busy}
            accessToken={token}
            anchor={toolsButton.current}
            onClose={() => setToolsOpen(false)}
            onWeb={modes.toggleWebSearch}
            imageEnabled
            onImage={modes.toggleImageMode}
            socialEnabled
            onSocial={modes.toggleSocialMode}
            travelEnabled={TRAVEL_MODE_OFFERED}
            onTravel={modes.toggleTravelMode}
            taskEnabled
            onTask={modes.toggleTaskMode}
            taskTitle={t.toolTaskTitle}
            taskLabel={t.toolTask}
            mapEnabled={MAP_MODE_OFFERED}
            onMap={modes.toggleMapMode}
            mapTitle={t.toolMapTitle}
            mapLabel={t.toolMap}
            onAttachFile={() => void attachComposerFiles(cores, pickFiles)}
            recording={up.recording}
            onRecord={() => void uploads.toggleDictation()}
            onAttachVideo={up.videoUnavailable ? undefined : () => void uploads.attachVideos()}
            onAttachTranscription={up.audioUnavailable ? undefined : () => void uploads.attachAudio()}
            voice={voice}
            agentOn={agentMode}
            onAgent={() => composer.setAgentMode(!agentMode)}
            onReasoning={modes.toggleReasoning}
          />
        )}
        <button
          type="button"
          className="title-bar-button composer-reasoning"
          aria-pressed={tools.reasoning}
          title={t.thinkingTitle}
          onClick={modes.toggleReasoning}
        >
          <Brain size={16} aria-hidden="true" />
          <span>{tools.reasoning ? t.thinkingOn : t.thinkingOff}</span>
        </button>
        <button
          type="button"
          className="title-bar-button"
          title={agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-label={agentMode ? t.agentTitleOn : t.agentTitleOff}
          aria-pressed={agentMode}
          disabled={token === null}
          onClick={() => composer.setAgentMode(!agentMode)}
        >
          <Bot size={16} aria-hidden="true" />
        </button>
        <button
          ref={settingsButton}
          type="button"
          className="title-bar-button composer-settings"
          aria-label={`${t.agentModel}: ${direct.label ?? tierNames(t, settings.profile).short}`}
          aria-haspopup="dialog"
          aria-expanded={settingsOpen}
          onClick={() => setSettingsOpen((o) => !o)}
        >
          <SlidersHorizontal size={16} aria-hidden="true" />
          <span>{direct.label ?? tierNames(t, settings.profile).short}</span>
        </button>
        <AgentSettingsPopover
          open={settingsOpen}
          anchor={settingsButton.current}
          t={t}
          agentOn={agentMode}
          agentDisabled={token === null}
          profile={settings.profile}
          effort={settings.effort}
          contextSpan={settings.contextSpan}
          onToggleAgent={() => composer.setAgentMode(!agentMode)}
          onProfile={(id) => {
            // A tier the service does not offer yet is said so, and nothing changes.
            if (!tierUsable(id, getUsageRecord())) {
              showToast(tierUnavailableText(t, id), "error");
              return;
            }
            settingsStore.setProfile(id);
            direct.clear();
          }}
          onEffort={(id) => settingsStore.setEffort(id)}
          onContext={(span) => settingsStore.setContextSpan(span)}
          onClose={() => setSettingsOpen(false)}
          flyoutSide={
            settingsButton.current
              ? flyoutSideFor(settingsButton.current.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight })
              : "right"
          }
          direct={direct.choice}
        />
        {agentMode && <AgentPermissionMode t={t} />}
        <span className="composer-spacer" />
        {showStop ? (
          <button type="button" className="glass-btn composer-stop" onClick={() => runs.stopRun()}>
            <Square size={14} aria-hidden="true" /> {t.composerStop}
          </button>
        ) : null}
        <MetalRingButton
          className="composer-send"
          aria-label={t.composerSend}
          title={t.composerSend}
          size={28}
          strokeWidth={2.5}
          iconSize={12}
          innerTop="#ffffff"
          innerBottom="#e0e0e0"
          iconColor="#000000"
          disabled={sendDisabled}
          onClick={() => input.submit()}
        />
      </div>
    </div>
  );
}
