// Image and task turns on the driver, and the pictures and documents they put on the side stage.
import { describe, expect, it, vi } from "vitest";
import { en, es } from "../../i18n/tables";
import { openImageChip } from "../images/openImage";
import { generateImage } from "../turnClients";
import { DocumentStore } from "../documents/documentStore";
import { toggleDocumentAttachment } from "../documents/openDocument";
import type { TaskTurnClient } from "./taskPolling";
import { flush, harness, typeAndSend, lastMessage } from "../../test/turnHarness";

describe("image and task turns", () => {
  it("a question in image mode goes to the chat and image mode goes off", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "what can you do?");
    expect(h.notices).toEqual(["Sent as a normal message — it didn't look like an image request"]);
    expect(h.sent).toHaveLength(1);
    expect(h.driver.getState().tools.image).toBe(false);
  });

  it("an image request makes the picture the answer, and a failure says so", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "a drawing of a lighthouse?");
    expect(h.sent).toHaveLength(0);
    expect(lastMessage(h)).toEqual({
      role: "assistant",
      content: "Here’s your image.",
      attachments: [{ kind: "image", id: "img-1", title: "a drawing of a lighthouse?" }],
    });
    expect(h.driver.getState()).toMatchObject({ busy: false, statusText: null, viewer: { imageId: "img-1" } });
    expect(h.driver.getState().tools.image).toBe(false);

    const failing = harness({ generateImage: async () => Promise.reject(Object.assign(new Error("busy"), { status: 503 })) });
    failing.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(failing, "paint a boat");
    expect(lastMessage(failing)?.content).toBe("Could not create the image. Try again in a moment.");
  });

  it.each([
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch")), en, en.loginError("network")],
    ["no answer at all, in Spanish", () => Promise.reject(new TypeError("Load failed")), es, es.loginError("network")],
    ["a service error", async () => new Response("{}", { status: 503 }), en, en.imageGenFailed],
  ])("an image request that fails with %s says why", async (_name, answer, strings, text) => {
    vi.stubGlobal("fetch", vi.fn(answer));
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
    try {
      const h = harness({ generateImage }, strings);
      h.driver.setTools((t) => ({ ...t, image: true }));
      await typeAndSend(h, "a drawing of a lighthouse");
      await flush();
      expect(lastMessage(h)).toEqual({ role: "assistant", content: text });
      expect(h.driver.getState()).toMatchObject({ busy: false, statusText: null });
    } finally {
      vi.unstubAllGlobals();
      vi.unstubAllEnvs();
    }
  });

  it("a shown picture with its attach switch on goes out with the next message", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "draw a fox");
    h.driver.setViewerAttach(true);
    await typeAndSend(h, "describe it");
    expect(h.sent[0].params.images).toEqual([{ filename: "norwenthal-img-1.png", mime_type: "image/png", data_base64: "AA==" }]);
    expect(h.driver.getState().viewer?.attach).toBe(false);
  });

  it("an image chip shows its picture once the service still has it; a failure only says so", async () => {
    const h = harness();
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    const failed = vi.fn();
    await openImageChip(h.driver, "old-1", "a fox", failed, async () => Promise.reject(new Error("gone")));
    expect(failed).toHaveBeenCalledTimes(1);
    expect(h.driver.getState().viewer).toBeNull();
    await openImageChip(h.driver, "old-1", "a fox", failed, async () => ({ image_id: "old-1", download_url: "http://x" }));
    expect(h.driver.getState()).toMatchObject({ viewer: { imageId: "old-1", title: "a fox", attach: false }, previewFile: null });
    expect(h.driver.getState().files).toHaveLength(1);
  });

  it("a streamed document takes the stage, has its activity item and ends as a chip; a new chat forgets it", async () => {
    const documents = new DocumentStore();
    const h = harness({ documents });
    h.driver.modes.togglePanelMode("social");
    await typeAndSend(h, "write a plan");
    const on = h.sent[0].handlers;
    on.onDocumentChunk?.({ type: "document_chunk", doc_id: "d1", delta: "early" });
    on.onDocumentStart?.({ type: "document_start", doc_id: "d1", title: "Plan" });
    expect(h.driver.modes.getState().panels.social).toBe(false);
    expect(h.driver.getState().activity.map((a) => [a.kind, a.status])).toEqual([["other", "running"]]);
    on.onDocumentChunk?.({ type: "document_chunk", doc_id: "d1", delta: "# Plan" });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1", title: "Plan v2", urls: { md: "https://f/p.md" } });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1" });
    expect(documents.activeDoc).toMatchObject({ content: "# Plan", title: "Plan v2", streaming: false });
    expect(h.driver.getState().activity.map((a) => a.status)).toEqual(["done"]);
    expect(lastMessage(h)?.attachments).toEqual([{ kind: "document", id: "d1", title: "Plan v2" }]);
    on.onDocumentStart?.({ type: "document_start", doc_id: "d2", title: "Other" });
    on.onDocumentError?.({ type: "document_error", doc_id: "d2" });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ status: "failed", note: "unknown_error" });
    h.driver.startNewChat();
    expect(documents.getState()).toEqual({ docs: {}, activeDocId: null });
  });

  it("two documents of one run have an activity item each, settled on their own", async () => {
    const h = harness({ documents: new DocumentStore() });
    await typeAndSend(h, "write two plans");
    const on = h.sent[0].handlers;
    on.onDocumentStart?.({ type: "document_start", doc_id: "d1", title: "First" });
    on.onDocumentStart?.({ type: "document_start", doc_id: "d2", title: "Second" });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1" });
    const items = () => h.driver.getState().activity.map((a) => [a.label, a.status]);
    expect(items()).toEqual([
      ["Wrote the document · First", "done"],
      ["Wrote the document · Second", "running"],
    ]);
    on.onDocumentError?.({ type: "document_error", doc_id: "d2" });
    expect(items().map(([, status]) => status)).toEqual(["done", "failed"]);
  });

  it("the document's attach switch removes pending files, else attaches the document as markdown", () => {
    const h = harness();
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    toggleDocumentAttachment(h.driver.composer, "# Plan", "Plan.md");
    expect(h.driver.getState().files).toEqual([]);
    toggleDocumentAttachment(h.driver.composer, "# Plan", "Plan.md");
    expect(h.driver.getState().files).toMatchObject([{ name: "Plan.md", type: "text/markdown", parseStatus: "ready", parsed: { text: "# Plan", images: [] } }]);
  });

  it("a task turn adds the card, polls it until it is done, and names failures", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const statuses = ["running", "completed"];
      const client: TaskTurnClient = {
        submit: vi.fn(async () => ({ lane: "now", task: { id: "t1", status: "queued", result: "", actions: [] }, chat_saved: false })),
        task: vi.fn(async () => ({ id: "t1", status: statuses.shift() ?? "completed", result: "All done", actions: [] })),
        decide: vi.fn(),
      };
      const h = harness({ createBackgroundAgentClient: () => client });
      h.driver.setTools((t) => ({ ...t, task: true }));
      await typeAndSend(h, "summarise my week");
      // The service's key form, not the chat's id form.
      expect(client.submit).toHaveBeenCalledWith(
        { instruction: "summarise my week", when: "now", agentId: null, conversationId: "chat-1" },
        expect.stringMatching(/^corv-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{32})$/),
      );
      expect(lastMessage(h)?.taskCard).toEqual({ id: "t1", status: "queued", result: "", actions: [] });
      expect(h.notices).toEqual(["The task is in Tasks, but this chat did not keep it."]);
      expect(h.driver.getState()).toMatchObject({ busy: false, tools: { task: false } });
      await vi.advanceTimersByTimeAsync(8_000);
      expect(lastMessage(h)?.taskCard?.status).toBe("completed");
      await vi.advanceTimersByTimeAsync(20_000);
      expect(client.task).toHaveBeenCalledTimes(2);

      const refused = harness({
        createBackgroundAgentClient: () => ({
          ...client,
          submit: async () => Promise.reject(Object.assign(new Error("x"), { code: "instruction_too_short" })),
        }),
      });
      refused.driver.setTools((t) => ({ ...t, task: true }));
      await typeAndSend(refused, "hi there");
      expect(refused.notices).toEqual(["Describe the task in a few more words"]);
    } finally {
      vi.useRealTimers();
    }
  });
});
