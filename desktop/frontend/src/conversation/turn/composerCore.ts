// The composer and its queue: the text, attached files, tool switches and agent mode; texts typed
// while a turn runs wait in the queue and go out one by one when the screen is idle again; the
// agent-required notice and its resend.

import { clearDirectModel } from "../settings/directModel";
import { fenceCodeRuns } from "../../rich/codeDetection";
import type { ComposerFile } from "../attachments/composerFile";
import { releaseUrls } from "../attachments/pendingAttachments";
import { Store } from "../../service/store";
import { PANEL_SWITCHES_OFF, SIDE_PANELS, type PanelTool, type PlainSwitch } from "../../rich/sidePanels";

/** The composer's switches: its own, and one for each side panel. */
export type ToolSwitches = Record<PlainSwitch | PanelTool, boolean>;

export const ALL_TOOLS_OFF: ToolSwitches = { web: false, reasoning: false, image: false, ...PANEL_SWITCHES_OFF, task: false };
// The switches that go off once their turn is sent.
const ONE_SHOT: (keyof ToolSwitches)[] = ["image", "task", ...SIDE_PANELS.map((row) => row.tool)];
const MAX_FILES = 6;

export interface QueuedText {
  chatId: string;
  /** As typed: what the queue list shows and what a stop or a failed start gives back. */
  text: string;
  /** What the service gets, its code lines fenced. */
  fenced: string;
}

export interface SendOptions {
  fromVoice?: boolean;
  resume?: boolean;
}

export interface ComposerState {
  composer: string;
  files: ComposerFile[];
  /** The attachment the side stage previews. */
  previewFile: ComposerFile | null;
  tools: ToolSwitches;
  agentMode: boolean;
  agentRequired: boolean;
  queue: QueuedText[];
  /** A send is on its way: from its token wait until its turn ended (or did not start). */
  sending: boolean;
}

/** What the composer needs of the turns it starts. */
export interface ComposerHost {
  activeChatId(): string;
  /** A turn runs or is about to. */
  busy(): boolean;
  /** Nothing holds the queue back: no turn, no open question or dialog, no re-authentication. */
  readyForQueue(): boolean;
  sendTurn(text: string, options: SendOptions): Promise<boolean>;
  lastSentText(): string;
  /** A background task waits for the user's approval: the composer sends nothing meanwhile. */
  taskAwaitingApproval?(): boolean;
  /** Runs the text as a slash command; true when it was one. */
  runSlashCommand?(text: string): boolean;
  /** An uploaded transcription is ready: a turn may go out without text. */
  readyTranscription?(): boolean;
}

export function visibleText(text: string): boolean {
  return text.trim() !== "";
}

export class ComposerCore extends Store<ComposerState> {
  /** Composer sends not yet finished: from the token wait until their turn ended and the modes were switched off. */
  private composerSends = 0;
  private agentResendText: string | null = null;
  private sendingFromQueue = false;
  private pumpScheduled = false;
  private disposed = false;

  constructor(
    private readonly host: ComposerHost,
    initial: Partial<ComposerState> = {},
  ) {
    super({
      composer: "",
      files: [],
      previewFile: null,
      tools: { ...ALL_TOOLS_OFF },
      agentMode: false,
      agentRequired: false,
      queue: [],
      sending: false,
      ...initial,
    });
  }

  protected override set(patch: Partial<ComposerState>): void {
    super.set(patch);
    if (patch.agentMode !== undefined) this.schedulePump();
  }

  setComposer(text: string): void {
    this.set({ composer: text });
  }

  putBackIntoComposer(text: string): void {
    const current = this.state.composer;
    this.set({ composer: current ? `${current}\n${text}` : text });
  }

  /** Appends what fits; the first becomes the preview when none is shown. */
  addFiles(files: ComposerFile[]): void {
    const all = [...this.state.files, ...files];
    const kept = all.slice(0, MAX_FILES);
    releaseUrls(all.slice(MAX_FILES), kept);
    const added = kept.slice(this.state.files.length);
    this.set({ files: kept, previewFile: this.state.previewFile ?? added[0] ?? null });
  }

  /** A file read after it was chosen takes its entry's place; the preview follows it. */
  replaceFile(old: ComposerFile, next: ComposerFile): void {
    if (!this.state.files.includes(old)) return;
    this.set({
      files: this.state.files.map((f) => (f === old ? next : f)),
      previewFile: this.state.previewFile === old ? next : this.state.previewFile,
    });
  }

  removeFile(index: number): void {
    const gone = this.state.files[index];
    if (!gone) return;
    const files = this.state.files.filter((_, i) => i !== index);
    releaseUrls([gone], files);
    this.set({ files, previewFile: this.state.previewFile === gone ? (files[0] ?? null) : this.state.previewFile });
  }

  setPreviewFile(file: ComposerFile | null): void {
    this.set({ previewFile: file && this.state.files.includes(file) ? file : null });
  }

  /** Whether `file` is still pending, as chosen or as read since (a read entry keeps its file). */
  holdsFile(file: ComposerFile): boolean {
    return this.state.files.some((f) => f.file === file.file);
  }

  /** The given files leave (those read since they were taken included); files added meanwhile stay. */
  removeFiles(gone: readonly ComposerFile[]): void {
    const blobs = new Set(gone.map((f) => f.file));
    const { files, previewFile } = this.state;
    const kept = files.filter((f) => !blobs.has(f.file));
    if (kept.length === files.length && !(previewFile && blobs.has(previewFile.file))) return;
    const preview = previewFile && kept.includes(previewFile) ? previewFile : (kept[0] ?? null);
    const dropped = files.filter((f) => blobs.has(f.file));
    releaseUrls(previewFile && previewFile !== preview && !files.includes(previewFile) ? [...dropped, previewFile] : dropped, kept);
    this.set({ files: kept, previewFile: preview });
  }

  /** Every pending file and the preview are let go, their local addresses with them. */
  clearFiles(): void {
    const { files, previewFile } = this.state;
    if (!files.length && !previewFile) return;
    releaseUrls(previewFile && !files.includes(previewFile) ? [...files, previewFile] : files);
    this.set({ files: [], previewFile: null });
  }

  /** The preview's attach switch: every pending file dropped (the preview stays shown), or the previewed one alone attached. */
  togglePreviewAttached(): void {
    const preview = this.state.previewFile;
    if (!preview) return;
    if (this.state.files.length) {
      releaseUrls(this.state.files, [preview]);
      this.set({ files: [] });
    } else {
      this.set({ files: [preview] });
    }
  }

  setTools(fn: (tools: ToolSwitches) => ToolSwitches): void {
    this.set({ tools: fn(this.state.tools) });
  }

  setAgentMode(on: boolean): void {
    // Agent turns go to the service: a direct model chosen before is let go.
    if (on) clearDirectModel();
    this.set({ agentMode: on });
  }

  setAgentRequired(required: boolean): void {
    if (this.state.agentRequired !== required) this.set({ agentRequired: required });
  }

  /** The agent-required notice's button: agent on, then the last text once more when idle. */
  enableAgentAndResend(): void {
    this.agentResendText = this.host.lastSentText() || null;
    this.set({ agentRequired: false, agentMode: true });
  }

  /** A send from the composer is still on its way (its turn may not have started yet). */
  get sending(): boolean {
    return this.composerSends > 0;
  }

  /**
   * The composer's send: a slash command runs; other text is queued while a turn runs and sent
   * otherwise, its code lines fenced either way so that the service gets them as code.
   */
  submitComposer(): void {
    if (this.host.taskAwaitingApproval?.()) return;
    const raw = this.state.composer;
    const text = raw.trim();
    if (text.startsWith("/") && this.host.runSlashCommand?.(text)) return;
    if (!text && this.state.files.length === 0 && !this.host.readyTranscription?.()) return;
    // A send still waiting for its token counts as busy: a second send now would be refused and its text lost.
    if (this.host.busy() || this.composerSends > 0) {
      if (!text) return;
      this.set({ queue: [...this.state.queue, { chatId: this.host.activeChatId(), text, fenced: fenceCodeRuns(text) }], composer: "" });
      return;
    }
    this.set({ composer: "" });
    void this.sendComposerText(text ? fenceCodeRuns(text) : raw, raw, {});
  }

  removeQueued(index: number): void {
    const mine = this.state.queue.filter((q) => q.chatId === this.host.activeChatId());
    const target = mine[index];
    if (target) this.set({ queue: this.state.queue.filter((q) => q !== target) });
  }

  /**
   * A stopped run's conversation gets its queued texts back in the composer, before what was typed
   * since; with `others`, every other conversation's texts follow them and the queue is empty.
   */
  returnQueued(chatId: string, others = false): void {
    const mine = this.state.queue.filter((q) => q.chatId === chatId);
    const rest = this.state.queue.filter((q) => q.chatId !== chatId);
    const back = others ? [...mine, ...rest] : mine;
    if (!back.length) return;
    const queued = back.map((q) => q.text).filter(visibleText);
    const current = this.state.composer;
    this.set({
      queue: others ? [] : rest,
      composer: [...queued, ...(current ? [current] : [])].join("\n"),
    });
  }

  async sendComposerText(text: string, raw: string, options: SendOptions): Promise<boolean> {
    const modes = ONE_SHOT.filter((k) => this.state.tools[k]);
    // Shown, so that the screen and the orb count the send as in flight before its turn binds.
    if (this.composerSends++ === 0) this.set({ sending: true });
    let started = false;
    try {
      started = await this.host.sendTurn(text, options);
    } finally {
      if (--this.composerSends === 0) this.set({ sending: false });
    }
    if (started) {
      if (modes.length) {
        const tools = { ...this.state.tools };
        for (const k of modes) tools[k] = false;
        this.set({ tools });
      }
    } else if (visibleText(raw)) {
      this.putBackIntoComposer(raw);
    }
    // The queue waited for this send to finish, so the next text goes out with the modes already off.
    this.schedulePump();
    return started;
  }

  schedulePump(): void {
    if (this.pumpScheduled || this.disposed) return;
    this.pumpScheduled = true;
    queueMicrotask(() => {
      this.pumpScheduled = false;
      void this.pumpQueue();
    });
  }

  private idleForQueue(): boolean {
    return !this.sendingFromQueue && this.composerSends === 0 && this.host.readyForQueue();
  }

  private async pumpQueue(): Promise<void> {
    if (!this.idleForQueue()) return;
    if (this.agentResendText !== null && this.state.agentMode) {
      const text = this.agentResendText;
      this.agentResendText = null;
      this.sendingFromQueue = true;
      try {
        await this.sendComposerText(text, "", {});
      } finally {
        this.sendingFromQueue = false;
      }
      this.schedulePump();
      return;
    }
    const chatId = this.host.activeChatId();
    const entry = this.state.queue.find((q) => q.chatId === chatId);
    if (!entry) return;
    this.set({ queue: this.state.queue.filter((q) => q !== entry) });
    this.sendingFromQueue = true;
    let started = false;
    try {
      started = await this.sendComposerText(entry.fenced, "", {});
    } finally {
      this.sendingFromQueue = false;
    }
    if (!started) {
      const rest = this.state.queue.filter((q) => q.chatId === chatId);
      this.set({ queue: this.state.queue.filter((q) => q.chatId !== chatId) });
      this.putBackIntoComposer([entry.text, ...rest.map((q) => q.text)].join("\n"));
      return;
    }
    this.schedulePump();
  }

  dispose(): void {
    this.disposed = true;
    this.dropListeners();
  }
}
