import { describe, expect, it, vi } from "vitest";
import { en, es } from "../../i18n/tables";
import { ComposerUploads, type UploadsDeps } from "./composerUploads";
import { DIRECT_TRANSCRIPTION_MAX_BYTES, transcribeDirect, transcriptionStateText, uploadTranscription, type TranscriptionUpload } from "./transcriptionUpload";
import { serviceJsonRequest, UploadError, type UploadHttp } from "./uploadRequests";
import { uploadVideo, videoStateText, type VideoUpload } from "./videoUpload";
import { fakeListenerEnv, FakeRecorder } from "../voice/voiceFakes";
import type { RecorderClass } from "../voice/voiceListener";

type Reply = { status: number; body?: unknown } | "network";

/** A service answering each "METHOD path" from its list of replies in turn (the last one repeats). */
function fakeService(routes: Record<string, Reply[]>) {
  const calls: { key: string; auth: string; body: unknown }[] = [];
  let time = 0;
  const http: UploadHttp & { calls: typeof calls } = {
    calls,
    baseUrl: () => "https://svc.test",
    now: () => time,
    sleep: async (ms, signal) => {
      if (signal.aborted) throw new DOMException("aborted", "AbortError");
      time += ms;
    },
    transfer: async (p) => {
      p.onProgress(40, 100);
      p.onProgress(100, 100);
      const r = routes[`PUT ${p.url}`]?.[0] ?? { status: 200 };
      if (r === "network") throw new Error("network");
      return r.status;
    },
    fetch: (async (url: string, init: RequestInit) => {
      const key = `${init.method ?? "GET"} ${url.replace("https://svc.test", "")}`;
      calls.push({ key, auth: String((init.headers as Record<string, string>).Authorization ?? ""), body: init.body });
      const list = routes[key];
      if (!list) return new Response(JSON.stringify({ detail: "Not found" }), { status: 404 });
      const r = list.length > 1 ? list.shift()! : list[0];
      if (r === "network") throw new TypeError("Failed to fetch");
      return new Response(JSON.stringify(r.body ?? {}), { status: r.status });
    }) as typeof fetch,
  };
  return http;
}

const token = async () => "tok";
const file = (name: string, size = 10, type = "") => new File([new Uint8Array(size)], name, { type });

function collect<T>() {
  let entry = {} as Partial<T>;
  return { onUpdate: (p: Partial<T>) => (entry = { ...entry, ...p }), get: () => entry };
}

const videoStart = {
  "POST /api/videos/upload-url": [{ status: 200, body: { video_id: "v1", upload_url: "https://up.test/v1" } }],
  "POST /api/videos/v1/analyze": [{ status: 200, body: { status: "processing" } }],
} satisfies Record<string, Reply[]>;

describe("video uploads", () => {
  it("retries a poll answered 503 at the next tick and ends failed on a 400", async () => {
    const http = fakeService({
      ...videoStart,
      "GET /api/videos/v1": [
        { status: 503 },
        "network",
        { status: 200, body: { status: "processing", transcript_pct: 12 } },
        { status: 400, body: { detail: { code: "video_queue_unavailable" } } },
      ],
    });
    const v = collect<VideoUpload>();
    const outcome = await uploadVideo(
      { file: file("a.mp4"), mimeType: "video/mp4", getToken: token, signal: new AbortController().signal, onUpdate: v.onUpdate },
      http,
    );
    expect(outcome).toBe("failed");
    expect(http.calls.filter((c) => c.key === "GET /api/videos/v1")).toHaveLength(4);
    expect(v.get()).toMatchObject({ videoId: "v1", status: "failed", errorCode: "video_queue_unavailable", transcriptPct: 12 });
  });

  it("gives up after 30 minutes of polling", async () => {
    const http = fakeService({ ...videoStart, "GET /api/videos/v1": [{ status: 200, body: { status: "processing" } }] });
    const v = collect<VideoUpload>();
    expect(
      await uploadVideo({ file: file("a.mp4"), mimeType: "video/mp4", getToken: token, signal: new AbortController().signal, onUpdate: v.onUpdate }, http),
    ).toBe("failed");
    expect(v.get().errorCode).toBe("video_timeout");
    expect(http.calls.filter((c) => c.key === "GET /api/videos/v1")).toHaveLength(600);
  });

  it("reports progress, then ready with the duration; transcript_ready keeps polling", async () => {
    const http = fakeService({
      ...videoStart,
      "GET /api/videos/v1": [
        { status: 200, body: { status: "transcript_ready" } },
        { status: 200, body: { status: "ready", duration_s: 245 } },
      ],
    });
    const updates: Partial<VideoUpload>[] = [];
    expect(
      await uploadVideo(
        { file: file("a.mp4"), mimeType: "video/mp4", getToken: token, signal: new AbortController().signal, onUpdate: (p) => updates.push(p) },
        http,
      ),
    ).toBe("ready");
    expect(updates).toEqual([
      { videoId: "v1" },
      { progress: 40 },
      { progress: 100 },
      { status: "processing", progress: 100 },
      { status: "transcript_ready", progress: 100 },
      { status: "ready", progress: 100, durationS: 245 },
    ]);
  });

  it.each([
    ["a 404 on the first request", { "POST /api/videos/upload-url": [{ status: 404 }] }, "unavailable", undefined],
    ["a refused transfer", { ...videoStart, "PUT https://up.test/v1": [{ status: 500 }] }, "failed", "video_upload_failed"],
    [
      "a refusal with limits",
      { "POST /api/videos/upload-url": [{ status: 413, body: { detail: { code: "video_too_large", max_bytes: 524288000 } } }] },
      "failed",
      "video_too_large",
    ],
    ["a refusal without a code", { "POST /api/videos/upload-url": [{ status: 409 }] }, "failed", "HTTP 409"],
  ])("ends %s", async (_name, routes, outcome, code) => {
    const v = collect<VideoUpload>();
    expect(
      await uploadVideo(
        { file: file("a.mp4"), mimeType: "video/mp4", getToken: token, signal: new AbortController().signal, onUpdate: v.onUpdate },
        fakeService(routes as never),
      ),
    ).toBe(outcome);
    expect(v.get().errorCode).toBe(code);
  });
});

describe("audio uploads", () => {
  const audioStart = {
    "POST /api/transcriptions/upload-url": [{ status: 200, body: { transcription_id: "t1", upload_url: "https://up.test/t1" } }],
    "POST /api/transcriptions/t1/run": [{ status: 200, body: { status: "processing" } }],
  } satisfies Record<string, Reply[]>;
  const run = (routes: Record<string, Reply[]>) => {
    const x = collect<TranscriptionUpload>();
    const done = uploadTranscription(
      { file: file("a.mp3"), mimeType: "audio/mpeg", language: "es", getToken: token, signal: new AbortController().signal, onUpdate: x.onUpdate },
      fakeService(routes),
    );
    return done.then((outcome) => ({ outcome, entry: x.get() }));
  };

  it.each([
    [
      "ready with its text",
      [
        { status: 200, body: { status: "processing" } },
        { status: 200, body: { status: "ready", duration_s: 65, text: "hola" } },
      ],
      "ready",
      { text: "hola", durationS: 65 },
    ],
    ["any failed poll ends it", [{ status: 503 }], "failed", { errorCode: "transcription_failed" }],
    ["a network failure ends it", ["network"], "failed", { errorCode: "transcription_failed" }],
    ["a 404 anywhere makes it unavailable", [{ status: 404 }], "unavailable", {}],
  ] as const)("%s", async (_name, polls, outcome, entry) => {
    const result = await run({ ...audioStart, "GET /api/transcriptions/t1": [...polls] as Reply[] });
    expect(result.outcome).toBe(outcome);
    expect(result.entry).toMatchObject(entry);
  });

  it("runs the transcription in the interface language", async () => {
    const http = fakeService({ ...audioStart, "GET /api/transcriptions/t1": [{ status: 200, body: { status: "ready" } }] });
    await uploadTranscription(
      { file: file("a.mp3"), mimeType: "audio/mpeg", language: "es", getToken: token, signal: new AbortController().signal, onUpdate: () => {} },
      http,
    );
    expect(http.calls.find((c) => c.key.endsWith("/run"))?.body).toBe(JSON.stringify({ language: "es" }));
  });
});

describe("the service's JSON requests", () => {
  it("renews the token once on a 401", async () => {
    const http = fakeService({ "GET /api/x": [{ status: 401 }, { status: 200, body: { ok: 1 } }] });
    const getToken = vi.fn(async (force: boolean) => (force ? "fresh" : "old"));
    expect(await serviceJsonRequest("/api/x", { getToken }, http)).toEqual({ ok: 1 });
    expect(http.calls.map((c) => c.auth)).toEqual(["Bearer old", "Bearer fresh"]);
  });

  it.each([
    ["no token", async () => null, []],
    ["no renewed token", async (force: boolean) => (force ? null : "old"), [{ status: 401 }]],
  ])("fails with session_expired and its text for %s", async (_name, getToken, replies) => {
    const err = await serviceJsonRequest("/api/x", { getToken }, fakeService({ "GET /api/x": replies as Reply[] })).catch((e) => e);
    expect(err).toBeInstanceOf(UploadError);
    expect(err).toMatchObject({ status: 401, code: "session_expired" });
    expect(videoStateText(en, { localId: "l", name: "n", sizeBytes: 1, status: "failed", progress: 0, errorCode: err.code })).toBe(
      `Failed: ${en.sessionExpired}`,
    );
  });
});

describe("the strips' state texts", () => {
  const video = (v: Partial<VideoUpload>): VideoUpload => ({ localId: "l", name: "n", sizeBytes: 1, status: "uploading", progress: 0, ...v });
  const audio = (x: Partial<TranscriptionUpload>): TranscriptionUpload => ({
    localId: "l",
    name: "n",
    sizeBytes: 1,
    status: "uploading",
    progress: 0,
    source: "file",
    ...x,
  });
  it.each([
    [video({ progress: 40 }), "Uploading 40%", "Subiendo 40%"],
    [video({ status: "processing", transcriptPct: 12 }), "Transcribing 12%", "Transcribiendo 12%"],
    [video({ status: "processing" }), "Transcribing…", "Transcribiendo…"],
    [video({ status: "ready", durationS: 3909.4 }), "Ready · 1:05:09", "Listo · 1:05:09"],
    [video({ status: "ready", durationS: 245 }), "Ready · 4:05", "Listo · 4:05"],
    [video({ status: "failed", errorCode: "video_timeout" }), "Failed: Processing took too long", "Error: El procesamiento tardó demasiado"],
    [
      video({ status: "failed", errorCode: "video_too_large", errorInfo: { max_bytes: 524288000 } }),
      "Failed: Video is too large (max 500 MB)",
      "Error: El video es demasiado grande (máx. 500 MB)",
    ],
    [
      video({ status: "failed", errorCode: "video_too_long", errorInfo: { max_seconds: 600 } }),
      "Failed: Video is too long (max 10:00)",
      "Error: El video es demasiado largo (máx. 10:00)",
    ],
  ])("video %#", (v, english, spanish) => {
    expect([videoStateText(en, v), videoStateText(es, v)]).toEqual([english, spanish]);
  });
  it.each([
    [audio({ progress: 7 }), "Uploading audio… 7%", "Subiendo audio… 7%"],
    [audio({ status: "ready", durationS: 65 }), "Ready 1:05", "Listo 1:05"],
    [audio({ status: "ready", durationS: 3900 }), "Ready 65:00", "Listo 65:00"],
    [audio({ status: "ready", durationS: 3599.6 }), "Ready 60:00", "Listo 60:00"],
    [audio({ status: "ready", durationS: 0 }), "Ready", "Listo"],
    [audio({ status: "failed", errorCode: "transcription_no_speech" }), "Failed: No speech detected", "Falló: No se detectó voz"],
    [audio({ status: "failed", errorCode: "transcription_too_large" }), `Failed: ${en.transcriptionErrTooLong}`, `Falló: ${es.transcriptionErrTooLong}`],
    [audio({ status: "processing" }), "Transcribing…", "Transcribiendo…"],
  ])("audio %#", (x, english, spanish) => {
    expect([transcriptionStateText(en, x), transcriptionStateText(es, x)]).toEqual([english, spanish]);
  });
});

function uploads(over: Partial<UploadsDeps> = {}) {
  const notices: string[] = [];
  let composer = "";
  const picked: { accept: string; max: number; title: string }[] = [];
  const store = new ComposerUploads({
    getToken: token,
    strings: () => en,
    notify: (text) => notices.push(text),
    pickFiles: async (accept, max, title) => {
      picked.push({ accept, max, title });
      return [];
    },
    appendToComposer: (text) => (composer = composer ? `${composer}\n${text}` : text),
    composerFree: () => true,
    getUserMedia: null,
    Recorder: null,
    ...over,
  });
  return { store, notices, picked, composer: () => composer, setComposer: (c: string) => (composer = c) };
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};

describe("the composer's uploads", () => {
  it.each([
    [en, "Attach video", "Attach audio to transcribe"],
    [es, "Adjuntar video", "Adjuntar audio para transcribir"],
  ])("title the system's chooser with what the files are for ($code)", async (strings, video, audio) => {
    const u = uploads({ strings: () => strings });
    await u.store.attachVideos();
    await u.store.attachAudio();
    expect(u.picked.map((p) => p.title)).toEqual([video, audio]);
  });

  it("refuses a fourth video without opening the picker, and skips unsupported files", async () => {
    const started: string[] = [];
    const batches = [
      [file("clip.MOV"), file("notes.txt", 1, "text/plain"), file("raw", 1, "video/webm; codecs=vp9")],
      [file("more.mp4"), file("extra.mp4")],
    ];
    const picks: number[] = [];
    const u = uploads({
      pickFiles: async (_accept, max) => {
        picks.push(max);
        return batches.shift()!.slice(0, max);
      },
      uploadVideo: async (p) => {
        started.push(p.mimeType);
        return new Promise(() => {});
      },
    });
    await u.store.attachVideos();
    expect(started).toEqual(["video/quicktime", "video/webm"]);
    expect(u.notices).toEqual(["Unsupported format. Use MP4, MOV, M4V or WebM"]);
    await u.store.attachVideos();
    expect(started).toEqual(["video/quicktime", "video/webm", "video/mp4"]);
    await u.store.attachVideos();
    expect(u.notices.at(-1)).toBe("You can attach up to 3 videos per conversation.");
    expect(picks).toEqual([3, 1]);
    expect(u.store.getState().videos.map((v) => [v.name, v.status, v.progress])).toEqual([
      ["clip.MOV", "uploading", 0],
      ["raw", "uploading", 0],
      ["more.mp4", "uploading", 0],
    ]);
  });

  it("removes an entry whose service has no uploads and marks them unavailable for the session", async () => {
    const u = uploads({ pickFiles: async () => [file("a.mp4")], uploadVideo: async () => "unavailable" });
    await u.store.attachVideos();
    await settle();
    expect(u.store.getState()).toMatchObject({ videos: [], videoUnavailable: true });
  });

  it("stops every update once aborted", async () => {
    let update!: (p: Partial<VideoUpload>) => void;
    const u = uploads({
      pickFiles: async () => [file("a.mp4")],
      uploadVideo: async (p) => {
        update = p.onUpdate;
        return new Promise(() => {});
      },
    });
    await u.store.attachVideos();
    update({ progress: 50 });
    expect(u.store.getState().videos[0].progress).toBe(50);
    u.store.abortAll();
    update({ progress: 80 });
    expect(u.store.getState().videos).toEqual([]);
  });

  it("sends ready ids only, three of each at most, and recorded transcriptions not at all", () => {
    const u = uploads();
    const s = u.store as unknown as { set(p: object): void };
    const v = (id: string, status: VideoUpload["status"]): VideoUpload => ({ localId: id, name: id, sizeBytes: 1, status, progress: 100, videoId: id });
    const x = (id: string, source: "file" | "recording", status: TranscriptionUpload["status"] = "ready"): TranscriptionUpload => ({
      localId: id,
      name: id,
      sizeBytes: 1,
      status,
      progress: 100,
      transcriptionId: id,
      source,
    });
    s.set({ videos: [v("a", "ready"), v("b", "processing"), v("c", "transcript_ready"), v("d", "ready"), v("e", "ready")] });
    s.set({ transcriptions: [x("t1", "file"), x("t2", "recording"), x("t3", "file", "processing")] });
    expect(u.store.sendIds()).toEqual({ videoIds: ["a", "c", "d"], transcriptionIds: ["t1"] });
    expect(u.store.hasReadyTranscription()).toBe(true);
  });
});

describe("dictation", () => {
  it("transcribes exactly 24 MiB directly and one byte more through the audio upload", async () => {
    const direct = vi.fn(async () => "hello");
    const uploaded: string[] = [];
    const u = uploads({
      transcribeDirect: direct,
      uploadTranscription: async (p) => {
        uploaded.push(p.file.name!);
        return new Promise(() => {});
      },
    });
    await u.store.dictated(file("recording-1.webm", DIRECT_TRANSCRIPTION_MAX_BYTES));
    expect(direct).toHaveBeenCalledTimes(1);
    expect(u.composer()).toBe("hello");
    await u.store.dictated(file("recording-2.webm", DIRECT_TRANSCRIPTION_MAX_BYTES + 1));
    expect(direct).toHaveBeenCalledTimes(1);
    expect(uploaded).toEqual(["recording-2.webm"]);
    expect(u.store.getState().transcriptions[0]).toMatchObject({ source: "recording", status: "uploading" });
  });

  it("says No speech detected for an empty text and leaves the composer alone", async () => {
    const u = uploads({ transcribeDirect: async () => "" });
    u.setComposer("draft");
    await u.store.dictated(file("r.webm"));
    expect(u.notices).toEqual(["No speech detected"]);
    expect(u.composer()).toBe("draft");
  });

  it("falls back to the upload when the direct call is too large, and shows other failures", async () => {
    const uploaded: string[] = [];
    const failing = (code: string) =>
      uploads({
        transcribeDirect: async () => {
          throw new UploadError(413, code);
        },
        uploadTranscription: async (p) => {
          uploaded.push(p.file.name!);
          return new Promise(() => {});
        },
      });
    const big = failing("transcription_too_large");
    await big.store.dictated(file("r.webm"));
    expect(uploaded).toEqual(["r.webm"]);
    expect(big.notices).toEqual([]);
    const queue = failing("transcription_queue_unavailable");
    await queue.store.dictated(file("q.webm"));
    expect(queue.notices).toEqual([en.transcriptionErrQueue]);
  });

  it("appends a recording's ready transcript once, when the composer is free", async () => {
    let free = false;
    let update!: (p: Partial<TranscriptionUpload>) => void;
    const u = uploads({
      composerFree: () => free,
      uploadTranscription: async (p) => {
        update = p.onUpdate;
        return new Promise(() => {});
      },
    });
    u.setComposer("before");
    await u.store.dictated(file("long.webm", DIRECT_TRANSCRIPTION_MAX_BYTES + 1));
    update({ status: "ready", text: "spoken words", transcriptionId: "t9" });
    expect(u.composer()).toBe("before");
    free = true;
    u.store.takeReadyRecordings();
    u.store.takeReadyRecordings();
    expect(u.composer()).toBe("before\nspoken words");
    expect(u.store.getState().transcriptions).toEqual([]);
  });

  it("lands nowhere once everything was aborted", async () => {
    let finish!: (text: string) => void;
    const u = uploads({ transcribeDirect: () => new Promise((r) => (finish = r)) });
    const done = u.store.dictated(file("r.webm"));
    u.store.abortAll();
    finish("late words");
    await done;
    expect(u.composer()).toBe("");
  });

  it.each([
    ["cannot be made", "constructor"],
    ["cannot start", "start"],
  ])("lets the microphone go and says so when the recorder %s", async (_name, failing) => {
    const env = fakeListenerEnv();
    let closed = 0;
    const Broken = class extends FakeRecorder {
      constructor(stream: MediaStream, options?: { mimeType?: string }) {
        if (failing === "constructor") throw new Error("NotSupportedError");
        super(stream, options);
      }
      start(): void {
        throw new Error("InvalidStateError");
      }
    };
    const u = uploads({
      getUserMedia: env.getUserMedia,
      Recorder: Broken as unknown as RecorderClass,
      makeAudioContext: () => ({ ...env.makeAudioContext(), close: async () => void closed++ }),
      setInterval: env.clock.setInterval,
      clearInterval: env.clock.clear,
    });
    await u.store.toggleDictation();
    expect(env.tracksStopped).toBe(1);
    expect(env.clock.pending).toBe(0);
    expect(closed).toBe(failing === "start" ? 1 : 0);
    expect(u.store.getState()).toMatchObject({ recording: false, level: 0 });
    expect(u.notices).toEqual([en.transcriptionErrGeneric]);
    // The record row starts afresh rather than stopping a recording that never ran.
    await u.store.toggleDictation();
    expect(env.tracksStopped).toBe(2);
  });

  it.each([
    ["no capture in the web view", { getUserMedia: null }],
    ["no media recorder", { Recorder: null }],
    ["no microphone on the machine", { getUserMedia: () => Promise.reject(new Error("Invalid constraint")) }],
    ["a refused microphone", { getUserMedia: () => Promise.reject(new DOMException("Permission denied", "NotAllowedError")) }],
  ])("says once, in the user's language, that no microphone could be used: %s", async (_name, over) => {
    for (const [strings, text] of [
      [en, en.dictationNoMicrophone],
      [es, es.dictationNoMicrophone],
    ] as const) {
      const env = fakeListenerEnv();
      const u = uploads({ getUserMedia: env.getUserMedia, Recorder: FakeRecorder as unknown as RecorderClass, strings: () => strings, ...over });
      await u.store.toggleDictation();
      expect(u.notices).toEqual([text]);
      expect(u.store.getState()).toMatchObject({ recording: false, level: 0 });
      expect(FakeRecorder.made).toHaveLength(0);
    }
    expect(en.dictationNoMicrophone).toMatch(/microphone/);
    expect(es.dictationNoMicrophone).toMatch(/micrófono/);
  });

  it("keeps the microphone until the recorder has handed over its data, and names the file by what was recorded", async () => {
    for (const [mimeType, name, type] of [
      ["audio/mp4; codecs=mp4a", /^recording-\d+\.m4a$/, "audio/mp4"],
      ["audio/webm;codecs=opus", /^recording-\d+\.webm$/, "audio/webm"],
    ] as const) {
      const env = fakeListenerEnv();
      const tracksAtStop: number[] = [];
      // As WebKit's recorder does: its data and its stop event come a task after stop(), and a track
      // stopped before then would end the recording with nothing in it.
      const Late = class extends FakeRecorder {
        constructor(stream: MediaStream) {
          super(stream, { mimeType });
        }
        stop(): void {
          tracksAtStop.push(env.tracksStopped);
          this.state = "inactive";
          setTimeout(() => {
            this.ondataavailable?.({ data: new Blob([new Uint8Array(env.tracksStopped ? 0 : 900)], { type: mimeType }) });
            this.onstop?.();
          }, 0);
        }
      };
      const sent: (Blob & { name?: string })[] = [];
      const u = uploads({
        getUserMedia: env.getUserMedia,
        Recorder: Late as unknown as RecorderClass,
        makeAudioContext: env.makeAudioContext,
        setInterval: env.clock.setInterval,
        clearInterval: env.clock.clear,
        transcribeDirect: async (f) => {
          sent.push(f);
          return "said";
        },
      });
      await u.store.toggleDictation();
      expect(u.store.getState().recording).toBe(true);
      await u.store.toggleDictation();
      expect(tracksAtStop).toEqual([0]);
      expect(env.tracksStopped).toBe(1);
      expect(sent).toHaveLength(1);
      expect([sent[0].size, sent[0].type]).toEqual([900, type]);
      expect(sent[0].name).toMatch(name);
      expect(u.composer()).toBe("said");
    }
  });

  it("posts the direct transcription as a form and renews the token once", async () => {
    const http = fakeService({ "POST /api/transcriptions/direct": [{ status: 401 }, { status: 200, body: { text: "  hi there " } }] });
    const getToken = async (force: boolean) => (force ? "fresh" : "old");
    expect(await transcribeDirect(file("r.webm"), getToken, "en", http)).toBe("hi there");
    expect(http.calls.map((c) => c.auth)).toEqual(["Bearer old", "Bearer fresh"]);
    expect((http.calls[1].body as FormData).get("language")).toBe("en");
  });
});
