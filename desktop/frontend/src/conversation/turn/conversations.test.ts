// Runs that go on in the background while another conversation is shown.
import { describe, expect, it, vi } from "vitest";
import { attachComposerFiles } from "../attachments/attachFlow";
import { openImageChip } from "../images/openImage";
import { DocumentStore } from "../documents/documentStore";
import { ChatHttpError, NoAnswerError, StreamCutError } from "../../service/chatTypes";
import type { TaskTurnClient } from "./taskPolling";
import type { ComposerFile } from "../attachments/composerFile";
import { deferred } from "../../test/deferred";
import { flush, harness, typeAndSend, lastMessage, named, type Harness } from "../../test/turnHarness";

describe("background runs", () => {
  it("switching conversations keeps the run; the answer is there on return and a notice names the chat", async () => {
    const h = harness();
    h.history.push({ id: "chat-1", title: "Trip plan", preview: "plan a trip", updatedAt: 1 });
    await typeAndSend(h, "plan a trip");
    h.sent[0].handlers.onToken?.("Day one");
    await h.driver.openConversation("other");
    expect(h.driver.getState()).toMatchObject({ busy: true, runChatId: "chat-1", activeChatId: "other", messages: [] });
    h.sent[0].handlers.onToken?.(" and day two.");
    expect(h.driver.getState().messages).toEqual([]);
    await h.driver.refreshHistory();
    h.sent[0].done.resolve("");
    await flush();
    expect(h.notices).toEqual(["Done: finished in “Trip plan”"]);
    await h.driver.openConversation("chat-1");
    expect(lastMessage(h)?.content).toBe("Day one and day two.");
  });

  it("the notice falls back to the other-chat text, and stop gives none", async () => {
    const h = harness();
    await typeAndSend(h, "a");
    await h.driver.openConversation("other");
    h.sent[0].done.resolve("");
    await flush();
    expect(h.notices).toEqual(["Done: finished the task in the other chat"]);
    const h2 = harness();
    await typeAndSend(h2, "a");
    await h2.driver.openConversation("other");
    h2.driver.stopRun();
    await flush();
    expect(h2.notices).toEqual([]);
  });

  it.each([
    ["the service cannot be reached", (h: Harness) => h.sent[0].done.reject(new NoAnswerError(new TypeError("Failed to fetch")))],
    ["the service answers 502", (h: Harness) => h.sent[0].done.reject(new ChatHttpError(502, "Bad gateway"))],
    ["the stream is cut", (h: Harness) => h.sent[0].done.reject(new StreamCutError())],
  ])("a turn that fails in another chat is not reported as done: %s", async (_name, fail) => {
    const h = harness();
    await typeAndSend(h, "plan a trip");
    await h.driver.openConversation("other");
    fail(h);
    await flush();
    expect(h.driver.getState()).toMatchObject({ busy: false, runChatId: null });
    expect(h.notices.filter((n) => n.startsWith("Done"))).toEqual([]);
  });

  it("an image or task turn that fails in another chat is not reported as done; one that succeeds is", async () => {
    const image = deferred<{ image_id: string; download_url: string }>();
    const drawing = harness({ generateImage: () => image.promise });
    drawing.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(drawing, "draw a lighthouse");
    await drawing.driver.openConversation("other");
    image.reject(Object.assign(new Error("busy"), { status: 503 }));
    await flush();
    expect(drawing.notices).toEqual([]);

    const submitted = deferred<never>();
    const client: TaskTurnClient = { submit: vi.fn(() => submitted.promise), task: vi.fn(), decide: vi.fn() };
    const task = harness({ createBackgroundAgentClient: () => client });
    task.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(task, "summarise my week");
    await task.driver.openConversation("other");
    submitted.reject(new Error("offline"));
    await flush();
    expect(task.notices).toEqual(["Request failed"]);

    const drawn = deferred<{ image_id: string; download_url: string }>();
    const ok = harness({ generateImage: () => drawn.promise });
    ok.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(ok, "draw a boat");
    await ok.driver.openConversation("other");
    drawn.resolve({ image_id: "img-2", download_url: "http://x/img-2" });
    await flush();
    expect(ok.notices).toEqual(["Done: finished the task in the other chat"]);
  });

  it("a switch while the attachments are read keeps the conversation's messages with the run", async () => {
    const parsed = deferred<{ text: string; images: [] }>();
    const h = harness({ parseAttachments: () => parsed.promise });
    await typeAndSend(h, "earlier");
    h.sent[0].handlers.onToken?.("Earlier answer.");
    h.sent[0].done.resolve("");
    await flush();
    h.driver.composer.addFiles([{ name: "notes.txt", type: "text/plain", file: new Blob(["notes"]) }]);
    await typeAndSend(h, "read this");
    await h.driver.openConversation("other");
    parsed.resolve({ text: "notes", images: [] });
    await flush();
    expect(h.driver.getState()).toMatchObject({ busy: true, runChatId: "chat-1", activeChatId: "other", messages: [] });
    h.sent[1].handlers.onToken?.("Read it.");
    h.sent[1].done.resolve("");
    await flush();
    await h.driver.openConversation("chat-1");
    expect(h.driver.getState().messages.map((m) => m.content)).toEqual(["earlier", "Earlier answer.", "read this", "Read it."]);
  });

  it("a re-read of the files that fails at send posts nothing and keeps files and text", async () => {
    const h = harness({ parseAttachments: () => Promise.reject(new Error("gone")) });
    const file = { name: "notes.txt", type: "text/plain", file: new Blob(["notes"]), parseStatus: "parsing" as const };
    h.driver.composer.addFiles([file]);
    await typeAndSend(h, "read this");
    const s = h.driver.getState();
    expect(h.sent).toHaveLength(0);
    expect(s.files).toEqual([file]);
    expect(s.composer).toBe("read this");
    expect(s.messages).toEqual([]);
    expect(s.busy).toBe(false);
    expect(h.notices).toEqual(["Could not read the attached files. Nothing was sent; try again."]);
  });

  // The files are read while the user may still change them: what changed meanwhile is kept for
  // the next message or left out of this one, never lost or sent anyway.
  it.each<[string, (h: Harness, a: ComposerFile, b: ComposerFile) => void, string[], string, string[]]>([
    ["a file attached meanwhile stays for the next message", (h) => h.driver.composer.addFiles([named("c.txt")]), ["a.txt+b.txt"], "a.txt+b.txt", ["c.txt"]],
    ["a file removed meanwhile is read again out of what is sent", (h) => h.driver.composer.removeFile(0), ["a.txt+b.txt", "b.txt"], "b.txt", []],
    [
      "a file read meanwhile still counts as the one taken",
      (h, a) => h.driver.composer.replaceFile(h.driver.getState().files[0], { ...a, parseStatus: "ready", parsed: { text: "a", images: [] } }),
      ["a.txt+b.txt"],
      "a.txt+b.txt",
      [],
    ],
  ])("%s", async (_case, meanwhile, reads, sentText, left) => {
    const first = deferred<void>();
    const seen: string[] = [];
    const h = harness({
      parseAttachments: async (files) => {
        seen.push(files.map((f) => f.name).join("+"));
        if (seen.length === 1) await first.promise;
        return { text: seen.at(-1)!, images: [] };
      },
    });
    const [a, b] = [named("a.txt"), named("b.txt")];
    h.driver.composer.addFiles([a, b]);
    await typeAndSend(h, "read these");
    meanwhile(h, a, b);
    first.resolve();
    await flush();
    expect(seen).toEqual(reads);
    expect(h.sent[0].params.fileContext).toBe(sentText);
    expect(h.driver.getState().files.map((f) => f.name)).toEqual(left);
  });

  it("sends the files' text and pictures once, then releases them; signing out releases them too", async () => {
    const image = { filename: "p.jpg", mime_type: "image/jpeg", data_base64: "AA" };
    const h = harness({ parseAttachments: async () => ({ text: "--- File: a.txt ---\nhi", images: [image] }) });
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["hi"]) }]);
    await typeAndSend(h, "look");
    expect(h.sent[0].params).toMatchObject({ fileContext: "--- File: a.txt ---\nhi", images: [image] });
    expect(h.driver.getState().files).toEqual([]);
    h.driver.composer.addFiles([{ name: "b.txt", type: "text/plain", file: new Blob(["b"]) }]);
    h.driver.signOut();
    expect(h.driver.getState()).toMatchObject({ files: [], previewFile: null });
  });

  it("attaching files turns image mode off and closes the generated image", async () => {
    const h = harness();
    h.driver.modes.toggleImageMode();
    await typeAndSend(h, "a castle");
    expect(h.driver.getState().viewer).toMatchObject({ imageId: "img-1" });
    h.driver.modes.toggleImageMode();
    const titles: (string | undefined)[] = [];
    await attachComposerFiles(h.driver, async (_accept, _max, title) => {
      titles.push(title);
      return [new File(["x"], "a.txt")];
    });
    // The system's chooser is titled with what the files are for.
    expect(titles).toEqual(["Attach files"]);
    expect(h.driver.getState()).toMatchObject({ viewer: null, tools: { image: false } });
    expect(h.driver.getState().files.map((f) => f.name)).toEqual(["a.txt"]);
  });

  // The document outranks the file preview and the picture on the stage: left open, it would hide them.
  it.each<[string, (h: Harness) => Promise<void>, (h: Harness) => void]>([
    [
      "attaching files",
      (h) => attachComposerFiles(h.driver, async () => [new File(["x"], "a.txt")]),
      (h) => expect(h.driver.getState().previewFile?.name).toBe("a.txt"),
    ],
    [
      "opening an image chip",
      (h) =>
        openImageChip(
          h.driver,
          "old-1",
          "a fox",
          () => {},
          async () => ({ image_id: "old-1", download_url: "http://x" }),
        ),
      (h) => expect(h.driver.getState().viewer).toMatchObject({ imageId: "old-1" }),
    ],
  ])("%s closes the open document so the stage shows what came", async (_case, act, shown) => {
    const documents = new DocumentStore();
    const h = harness({ documents });
    documents.start({ doc_id: "d1", title: "Plan" });
    await act(h);
    expect(documents.getState().activeDocId).toBeNull();
    expect(Object.keys(documents.getState().docs)).toEqual(["d1"]);
    shown(h);
  });

  it("opening a conversation while idle moves the generation on", async () => {
    const h = harness();
    const before = h.driver.currentGeneration;
    await h.driver.openConversation("x");
    expect(h.driver.currentGeneration).toBe(before + 1);
  });
});
