// The composer's videos and audio files on their way to the service, and dictation: a recording
// turned into composer text, directly when it is short and through an audio upload when it is long.
// Each upload has its own abort controller; one that was removed or aborted updates nothing more.
import type { LocaleStrings } from "../../i18n/types";
import { cleanAnswerText } from "../../service/answerText";
import { Store } from "../../service/store";
import type { ListenerAudioContext, RecorderClass, ListenerRecorder } from "../voice/voiceListener";
import type { transcribeDirect, TranscriptionUpload, uploadTranscription } from "./transcriptionUpload";
import { AUDIO_ACCEPT, audioType, DIRECT_TRANSCRIPTION_MAX_BYTES, MAX_TRANSCRIPTIONS, MAX_VIDEOS, VIDEO_ACCEPT, videoType } from "./uploadKinds";
import type { GetToken, UploadError } from "./uploadRequests";
import type { UploadOutcome, uploadVideo, VideoUpload } from "./videoUpload";

// The upload code loads with the first upload or dictation, not with the window.
const videoUploads = () => import("./videoUpload");
const audioUploads = () => import("./transcriptionUpload");

function isUploadError(err: unknown): err is UploadError {
  return (err as Error)?.name === "UploadError";
}

export const DICTATION_METER_MS = 50;
const DICTATION_FFT = 256;

export interface UploadsState {
  videos: VideoUpload[];
  transcriptions: TranscriptionUpload[];
  videoUnavailable: boolean;
  audioUnavailable: boolean;
  recording: boolean;
  /** The dictation's loudness, 0 to 1. */
  level: number;
}

export interface UploadIds {
  videoIds: string[];
  transcriptionIds: string[];
}

export interface UploadsDeps {
  getToken: GetToken;
  strings(): LocaleStrings;
  notify(text: string, tone: "error" | "success"): void;
  /** The system's chooser; `title` says what the files are for. */
  pickFiles(accept: string, max: number, title: string): Promise<File[]>;
  /** Appends a text to the composer on a new line (or makes it the composer's text). */
  appendToComposer(text: string): void;
  /** Recorded transcriptions may go into the composer now: no run is busy and image mode is off. */
  composerFree(): boolean;
  uploadVideo?: typeof uploadVideo;
  uploadTranscription?: typeof uploadTranscription;
  transcribeDirect?: typeof transcribeDirect;
  getUserMedia?: ((c: MediaStreamConstraints) => Promise<MediaStream>) | null;
  Recorder?: RecorderClass | null;
  makeAudioContext?(): ListenerAudioContext;
  setInterval?(fn: () => void, ms: number): unknown;
  clearInterval?(id: unknown): void;
  now?(): number;
  newId?(): string;
}

function browserMedia(): Pick<UploadsDeps, "getUserMedia" | "Recorder"> {
  const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: media?.getUserMedia ? (c) => media.getUserMedia(c) : null,
    Recorder: typeof MediaRecorder !== "undefined" ? (MediaRecorder as unknown as RecorderClass) : null,
  };
}

interface Dictation {
  stream: MediaStream;
  recorder: ListenerRecorder;
  chunks: Blob[];
  context: ListenerAudioContext | null;
  meter: unknown;
}

export class ComposerUploads extends Store<UploadsState> {
  private readonly controllers = new Map<string, AbortController>();
  private dictation: Dictation | null = null;
  /** Moves on with every abort of everything: a dictation's late result then lands nowhere. */
  private epoch = 0;
  private readonly deps: UploadsDeps;

  constructor(deps: UploadsDeps) {
    super({ videos: [], transcriptions: [], videoUnavailable: false, audioUnavailable: false, recording: false, level: 0 });
    this.deps = { ...browserMedia(), ...deps };
  }

  private t(): LocaleStrings {
    return this.deps.strings();
  }

  private newId(): string {
    return (this.deps.newId ?? (() => crypto.randomUUID()))();
  }

  // ---- what a turn sends -------------------------------------------------------------------------

  /** The ids a turn carries: ready videos, and ready transcriptions of files (not dictations), 3 of each at most. */
  sendIds(): UploadIds {
    const videoIds = this.state.videos.filter((v) => (v.status === "ready" || v.status === "transcript_ready") && v.videoId).map((v) => v.videoId!);
    const transcriptionIds = this.state.transcriptions
      .filter((x) => x.status === "ready" && x.source === "file" && x.transcriptionId)
      .map((x) => x.transcriptionId!);
    return { videoIds: videoIds.slice(0, MAX_VIDEOS), transcriptionIds: transcriptionIds.slice(0, MAX_TRANSCRIPTIONS) };
  }

  hasReadyTranscription(): boolean {
    return this.sendIds().transcriptionIds.length > 0;
  }

  // ---- videos --------------------------------------------------------------------------------------

  async attachVideos(): Promise<void> {
    const t = this.t();
    const room = MAX_VIDEOS - this.state.videos.length;
    if (room <= 0) {
      this.deps.notify(t.videoMaxReached(MAX_VIDEOS), "error");
      return;
    }
    const files = await this.deps.pickFiles(VIDEO_ACCEPT, room, t.toolAttachVideo);
    for (const file of files.slice(0, MAX_VIDEOS - this.state.videos.length)) {
      const mimeType = videoType(file);
      if (!mimeType) {
        this.deps.notify(t.videoErrUnsupported, "error");
        continue;
      }
      const localId = this.newId();
      this.set({ videos: [...this.state.videos, { localId, name: file.name, sizeBytes: file.size, status: "uploading", progress: 0 }] });
      const ctrl = this.track(localId);
      const run = this.deps.uploadVideo ?? (await videoUploads()).uploadVideo;
      if (!this.live(localId, ctrl)) continue;
      void run({
        file,
        mimeType,
        getToken: this.deps.getToken,
        signal: ctrl.signal,
        onUpdate: (patch) => this.live(localId, ctrl) && this.patchVideo(localId, patch),
      }).then((outcome) => this.settled(localId, ctrl, outcome, "video"));
    }
  }

  removeVideo(localId: string): void {
    this.untrack(localId);
    this.set({ videos: this.state.videos.filter((v) => v.localId !== localId) });
  }

  private patchVideo(localId: string, patch: Partial<VideoUpload>): void {
    this.set({ videos: this.state.videos.map((v) => (v.localId === localId ? { ...v, ...patch } : v)) });
  }

  // ---- audio files ---------------------------------------------------------------------------------

  async attachAudio(): Promise<void> {
    const t = this.t();
    const files = await this.deps.pickFiles(AUDIO_ACCEPT, MAX_TRANSCRIPTIONS - this.state.transcriptions.length, t.toolAttachTranscription);
    for (const file of files) {
      if (this.state.transcriptions.length >= MAX_TRANSCRIPTIONS) break;
      const mimeType = audioType(file);
      if (!mimeType) {
        this.deps.notify(t.transcriptionErrUnreadable, "error");
        continue;
      }
      this.startAudioUpload(file, mimeType, "file");
    }
  }

  private startAudioUpload(file: File, mimeType: string, source: "file" | "recording"): void {
    const localId = this.newId();
    this.set({ transcriptions: [...this.state.transcriptions, { localId, name: file.name, sizeBytes: file.size, status: "uploading", progress: 0, source }] });
    const ctrl = this.track(localId);
    void (async () => {
      const run = this.deps.uploadTranscription ?? (await audioUploads()).uploadTranscription;
      if (!this.live(localId, ctrl)) return;
      const outcome = await run({
        file,
        mimeType,
        language: this.t().code,
        getToken: this.deps.getToken,
        signal: ctrl.signal,
        onUpdate: (patch) => this.live(localId, ctrl) && this.patchTranscription(localId, patch),
      });
      this.settled(localId, ctrl, outcome, "audio");
    })();
  }

  removeTranscription(localId: string): void {
    this.untrack(localId);
    this.set({ transcriptions: this.state.transcriptions.filter((x) => x.localId !== localId) });
  }

  private patchTranscription(localId: string, patch: Partial<TranscriptionUpload>): void {
    this.set({ transcriptions: this.state.transcriptions.map((x) => (x.localId === localId ? { ...x, ...patch } : x)) });
    this.takeReadyRecordings();
  }

  /** Dictations whose transcript is ready go into the composer once, when it is free. */
  takeReadyRecordings(): void {
    if (!this.deps.composerFree()) return;
    const ready = this.state.transcriptions.filter((x) => x.source === "recording" && x.status === "ready");
    if (!ready.length) return;
    const texts = ready.map((x) => (x.text ?? "").trim()).filter(Boolean);
    for (const x of ready) this.untrack(x.localId);
    this.set({ transcriptions: this.state.transcriptions.filter((x) => !ready.includes(x)) });
    if (texts.length) this.deps.appendToComposer(texts.join("\n\n"));
  }

  // ---- the controllers -----------------------------------------------------------------------------

  private track(localId: string): AbortController {
    const ctrl = new AbortController();
    this.controllers.set(localId, ctrl);
    return ctrl;
  }

  private untrack(localId: string): void {
    this.controllers.get(localId)?.abort();
    this.controllers.delete(localId);
  }

  private live(localId: string, ctrl: AbortController): boolean {
    return this.controllers.get(localId) === ctrl && !ctrl.signal.aborted;
  }

  private settled(localId: string, ctrl: AbortController, outcome: UploadOutcome, kind: "video" | "audio"): void {
    if (!this.live(localId, ctrl)) return;
    this.controllers.delete(localId);
    if (outcome !== "unavailable") return;
    // The service offers no such uploads: the entry goes and the row with it, for the session.
    if (kind === "video") this.set({ videos: this.state.videos.filter((v) => v.localId !== localId), videoUnavailable: true });
    else this.set({ transcriptions: this.state.transcriptions.filter((x) => x.localId !== localId), audioUnavailable: true });
  }

  /** A new conversation, a sign-out or another user: every upload and the recording stop. */
  abortAll(): void {
    this.epoch++;
    for (const ctrl of this.controllers.values()) ctrl.abort();
    this.controllers.clear();
    this.endDictation(false);
    this.set({ videos: [], transcriptions: [], recording: false, level: 0 });
  }

  dispose(): void {
    this.abortAll();
    this.dropListeners();
  }

  // ---- dictation -------------------------------------------------------------------------------------

  /** The record row: stops a running recording, or starts one when there is room and a microphone. */
  async toggleDictation(): Promise<void> {
    if (this.dictation || this.state.recording) return this.stopDictation();
    const { getUserMedia, Recorder } = this.deps;
    if (this.state.transcriptions.length >= MAX_TRANSCRIPTIONS) return;
    // No capture, none on the machine or refused: one message in the user's language, never the
    // engine's own text ("Invalid constraint"), which says nothing of what to do.
    if (!getUserMedia || !Recorder) return this.deps.notify(this.t().dictationNoMicrophone, "error");
    const epoch = this.epoch;
    let stream: MediaStream;
    try {
      stream = await getUserMedia({ audio: true });
    } catch {
      if (epoch === this.epoch) this.deps.notify(this.t().dictationNoMicrophone, "error");
      return;
    }
    if (epoch !== this.epoch || this.dictation) {
      stream.getTracks().forEach((tr) => tr.stop());
      return;
    }
    const type = Recorder.isTypeSupported?.("audio/webm") ? "audio/webm" : undefined;
    let recorder: ListenerRecorder;
    try {
      recorder = new Recorder(stream, type ? { mimeType: type } : undefined);
    } catch {
      stream.getTracks().forEach((tr) => tr.stop());
      this.deps.notify(this.t().transcriptionErrGeneric, "error");
      return;
    }
    const d: Dictation = { stream, recorder, chunks: [], context: null, meter: null };
    recorder.ondataavailable = (e) => e.data && e.data.size > 0 && d.chunks.push(e.data);
    try {
      const ctx = (d.context = this.deps.makeAudioContext?.() ?? (new AudioContext() as unknown as ListenerAudioContext));
      const analyser = ctx.createAnalyser();
      analyser.fftSize = DICTATION_FFT;
      ctx.createMediaStreamSource(stream).connect(analyser);
      const samples = new Uint8Array(DICTATION_FFT);
      d.meter = (this.deps.setInterval ?? ((fn, ms) => setInterval(fn, ms)))(() => {
        analyser.getByteTimeDomainData(samples);
        let sum = 0;
        for (const b of samples) sum += ((b - 128) / 128) ** 2;
        this.set({ level: Math.min(1, 4 * Math.sqrt(sum / samples.length)) });
      }, DICTATION_METER_MS);
    } catch {
      // no meter: the recording still runs
    }
    this.dictation = d;
    try {
      recorder.start();
    } catch {
      // The microphone, the meter and its audio context are let go rather than left running.
      this.endDictation(false);
      this.deps.notify(this.t().transcriptionErrGeneric, "error");
      return;
    }
    this.set({ recording: true, level: 0 });
  }

  private endDictation(keep: boolean): Dictation | null {
    const d = this.dictation;
    this.dictation = null;
    if (!d) return null;
    if (d.meter !== null) (this.deps.clearInterval ?? ((id) => clearInterval(id as ReturnType<typeof setInterval>)))(d.meter);
    void d.context?.close().catch(() => {});
    if (!keep) {
      d.recorder.ondataavailable = null;
      d.recorder.onstop = null;
      if (d.recorder.state !== "inactive") d.recorder.stop();
      d.stream.getTracks().forEach((tr) => tr.stop());
    }
    return d;
  }

  async stopDictation(): Promise<void> {
    const epoch = this.epoch;
    const d = this.endDictation(true);
    this.set({ recording: false, level: 0 });
    if (!d) return;
    // The microphone stays open until the recorder has handed over its data: a web view whose recorder
    // ends with its track (WebKit's) would otherwise stop with nothing recorded.
    const stopped = new Promise<void>((resolve) => (d.recorder.onstop = () => resolve()));
    try {
      if (d.recorder.state !== "inactive") d.recorder.stop();
      else d.recorder.onstop?.();
      await stopped;
    } finally {
      d.stream.getTracks().forEach((tr) => tr.stop());
    }
    if (epoch !== this.epoch) return;
    // WebKit records MP4 audio where Chromium records WebM: the file says which it is.
    const mp4 = d.recorder.mimeType.startsWith("audio/mp4");
    const type = mp4 ? "audio/mp4" : "audio/webm";
    const blob = new Blob(d.chunks, { type });
    if (blob.size === 0) return;
    const file = new File([blob], `recording-${(this.deps.now ?? Date.now)()}.${mp4 ? "m4a" : "webm"}`, { type });
    await this.dictated(file, epoch);
  }

  /** A finished recording: directly into text when it is small enough, else through an audio upload. */
  async dictated(file: File, epoch = this.epoch): Promise<void> {
    const type = file.type || "audio/webm";
    if (file.size > DIRECT_TRANSCRIPTION_MAX_BYTES) return this.startAudioUpload(file, type, "recording");
    const t = this.t();
    let text: string;
    try {
      text = await (this.deps.transcribeDirect ?? (await audioUploads()).transcribeDirect)(file, this.deps.getToken, t.code);
    } catch (err) {
      if (epoch !== this.epoch) return;
      const code = isUploadError(err) ? err.code : "";
      if (code === "transcription_too_large") return this.startAudioUpload(file, type, "recording");
      const reason = isUploadError(err) ? (await audioUploads()).transcriptionFailureReason(t, code) : (err as Error)?.message || t.transcriptionErrGeneric;
      if (epoch === this.epoch) this.deps.notify(reason, "error");
      return;
    }
    if (epoch !== this.epoch) return;
    const clean = cleanAnswerText(text).trim();
    if (!clean) {
      this.deps.notify(t.transcriptionErrNoSpeech, "error");
      return;
    }
    this.deps.appendToComposer(clean);
  }
}
