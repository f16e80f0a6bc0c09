import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { en } from "../../i18n/tables";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { ChatCoresProvider } from "../chatHooks";
import { Composer } from "../Composer";
import { VoiceControls, VoiceControlsProvider } from "../voice/voiceControls";
import type { TranscriptionUpload } from "../../conversation/uploads/transcriptionUpload";
import type { VideoUpload } from "../../conversation/uploads/videoUpload";

const never = <T,>() => new Promise<T>(() => {});

/** A driver whose uploads come back ready with the given ids as soon as they start. */
function driverWithUploads() {
  let n = 0;
  const f = fakeTurnDriver({
    overrides: {
      uploads: {
        pickFiles: async (accept) => (accept.includes("video") ? [new File(["v"], `clip${++n}.mp4`)] : [new File(["a"], `talk${++n}.mp3`)]),
        uploadVideo: async (p) => {
          p.onUpdate({ videoId: `v${n}`, status: "ready", progress: 100, durationS: 65 } satisfies Partial<VideoUpload>);
          return "ready";
        },
        uploadTranscription: async (p) => {
          p.onUpdate({ transcriptionId: `t${n}`, status: "ready", progress: 100, text: "words" } satisfies Partial<TranscriptionUpload>);
          return "ready";
        },
        transcribeDirect: never,
      },
    },
  });
  return f;
}

describe("turns with uploads", () => {
  it("sends a turn of ready transcriptions alone, with their ids and the badges on the user's message", async () => {
    const f = driverWithUploads();
    const uploads = f.driver.uploads;
    for (let i = 0; i < 4; i++) await uploads.attachVideos();
    await uploads.attachAudio();
    await f.flush();
    expect(f.notices).toEqual(["You can attach up to 3 videos per conversation."]);
    // Blank composer: the ready transcription is what goes out.
    await f.type("   ");
    expect(f.sent).toHaveLength(1);
    expect(f.sent[0].params).toMatchObject({ message: "", videoIds: ["v1", "v2", "v3"], transcriptionIds: ["t4"] });
    const user = f.driver.getState().messages[0];
    expect(user.role).toBe("user");
    expect(user.attachments?.map((a) => [a.kind, a.title])).toEqual([
      ["video", "VIDEO"],
      ["video", "VIDEO"],
      ["video", "VIDEO"],
      ["transcription", "TRANSCRIPT"],
    ]);
    // A sent turn does not clear the strips.
    expect(uploads.getState().videos).toHaveLength(3);
    f.sent[0].finish();
    await f.flush();
  });

  it("sends nothing for a blank composer without a ready transcription, and no badges for a spoken turn", async () => {
    const f = fakeTurnDriver();
    await f.type("  ");
    expect(f.sent).toHaveLength(0);
    const spoken = f.driver.sendTurn("hello", { fromVoice: true });
    await f.flush();
    expect(f.sent[0].params.fromVoice).toBe(true);
    expect(f.driver.getState().messages.map((m) => m.role)).toEqual(["assistant"]);
    f.sent[0].finish();
    await spoken;
  });

  it("drops every upload with a new conversation and with signing out", async () => {
    const f = driverWithUploads();
    await f.driver.uploads.attachVideos();
    expect(f.driver.uploads.getState().videos).toHaveLength(1);
    f.driver.startNewChat();
    expect(f.driver.uploads.getState().videos).toHaveLength(0);
    await f.driver.uploads.attachAudio();
    f.driver.signOut();
    expect(f.driver.uploads.getState().transcriptions).toHaveLength(0);
  });
});

describe("the composer's upload and voice rows", () => {
  function renderComposer() {
    const f = driverWithUploads();
    const voice = new VoiceControls(
      () => voice.show("listening"),
      () => voice.show("idle"),
    );
    render(
      <ToastProvider>
        <ChatCoresProvider value={f.driver}>
          <VoiceControlsProvider value={voice}>
            <Composer t={en} showStop={false} />
          </VoiceControlsProvider>
        </ChatCoresProvider>
      </ToastProvider>,
    );
    const openMenu = () => fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    return { f, voice, openMenu };
  }

  it("shows the record, video, audio and voice rows, and the strips of what was attached", async () => {
    const { voice, openMenu } = renderComposer();
    openMenu();
    const rows = [...document.querySelectorAll("[data-row]")].map((r) => r.getAttribute("data-row"));
    expect(rows).toEqual(expect.arrayContaining(["record", "attach-video", "attach-transcription", "voice"]));
    fireEvent.click(screen.getByRole("menuitem", { name: "Attach video" }));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.getByTestId("video-strip").textContent).toContain("Ready · 1:05");
    openMenu();
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Voice" }));
    expect(voice.getState().voiceState).toBe("listening");
    expect(screen.getByRole("menuitemcheckbox", { name: "Voice" })).toBeChecked();
  });

  it("disables every row while a turn runs, except the record row while a recording runs", async () => {
    const { f, openMenu } = renderComposer();
    await f.type("hello");
    // A recording runs: its row stays usable to stop it.
    act(() => (f.driver.uploads as unknown as { set(p: object): void }).set({ recording: true }));
    openMenu();
    const rows = [...document.querySelectorAll<HTMLButtonElement>("[data-row]")];
    expect(rows.filter((r) => !r.disabled).map((r) => r.dataset.row)).toEqual(["record"]);
    expect(screen.getByRole("menuitem", { name: "Stop recording" })).toBeEnabled();
    expect(screen.getByTestId("recording-meter")).toBeInTheDocument();
    f.sent[0].finish();
    await act(f.flush);
  });
});
