import { afterEach, describe, expect, it, vi } from "vitest";
import { ComposerCore, type ComposerHost } from "../turn/composerCore";
import type { ComposerFile } from "./composerFile";
import { buildAttachmentContext, TRUNCATION_MARK } from "./attachmentContext";
import { attachFiles, attachmentsForSend, combineParsedAttachments, type AttachFlowDeps } from "./pendingAttachments";
import { pickFiles } from "./pickFiles";

const host: ComposerHost = {
  activeChatId: () => "c",
  busy: () => false,
  readyForQueue: () => true,
  sendTurn: async () => true,
  lastSentText: () => "",
};

function setup() {
  const composer = new ComposerCore(host);
  const added = vi.fn();
  let urls = 0;
  const flow = (pick: AttachFlowDeps["pick"], read?: AttachFlowDeps["read"]) =>
    attachFiles(
      {
        files: () => composer.getState().files,
        addFiles: (f) => composer.addFiles(f),
        replaceFile: (a, b) => composer.replaceFile(a, b),
        filesAdded: added,
      },
      { pick, read: read ?? (async (entries) => ({ text: `read ${entries[0].name}`, images: [] })), objectUrl: () => `blob:${++urls}` },
    );
  return { composer, added, flow };
}

const files = (...names: string[]) => names.map((n) => new File(["x"], n));
const pending = (name: string, url: string | null = null): ComposerFile => ({
  name,
  type: "",
  file: new Blob(["x"]),
  url,
  parseStatus: "ready",
  parsed: { text: name, images: [] },
});

afterEach(() => vi.restoreAllMocks());

describe("attaching files", () => {
  it.each([
    [0, 6],
    [5, 1],
  ])("with %i pending the picker is offered room for %i", async (already, room) => {
    const { composer, flow } = setup();
    composer.addFiles(Array.from({ length: already }, (_, i) => pending(`p${i}.txt`)));
    const pick = vi.fn(async () => []);
    await flow(pick);
    expect(pick).toHaveBeenCalledWith("image/*,.pdf,.doc,.docx,.txt,.json,.csv,.xlsx", room);
  });

  it("does not open the picker when six are pending", async () => {
    const { composer, flow } = setup();
    composer.addFiles(Array.from({ length: 6 }, (_, i) => pending(`p${i}.txt`)));
    const pick = vi.fn(async () => []);
    await flow(pick);
    expect(pick).not.toHaveBeenCalled();
  });

  it("adds the chosen files as being read, previews the first, then makes each ready on its own", async () => {
    const { composer, added, flow } = setup();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const done = flow(
      async () => files("a.txt", "b.png"),
      async (entries) => {
        if (entries[0].name === "b.png") await gate;
        return { text: `read ${entries[0].name}`, images: [] };
      },
    );
    await vi.waitFor(() => expect(composer.getState().files[0].parseStatus).toBe("ready"));
    const s = composer.getState();
    expect(s.files.map((f) => [f.name, f.parseStatus, f.url, f.isImage])).toEqual([
      ["a.txt", "ready", "blob:1", false],
      ["b.png", "parsing", "blob:2", true],
    ]);
    expect(s.previewFile).toBe(s.files[0]);
    expect(added).toHaveBeenCalledTimes(1);
    release();
    await done;
    expect(composer.getState().files[1].parsed).toEqual({ text: "read b.png", images: [] });
  });

  it("a file whose reading fails is ready with nothing to send", async () => {
    const { composer, flow } = setup();
    await flow(
      async () => files("bad.pdf"),
      async () => Promise.reject(new Error("boom")),
    );
    expect(composer.getState().files[0]).toMatchObject({ parseStatus: "ready", parsed: { text: "", images: [] } });
  });

  it("a cancelled picker changes nothing", async () => {
    const { composer, added, flow } = setup();
    await flow(async () => []);
    expect(composer.getState().files).toEqual([]);
    expect(added).not.toHaveBeenCalled();
  });
});

describe("removing and releasing", () => {
  it("removing the previewed file moves the preview to the first left and releases an unshared address", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const composer = new ComposerCore(host);
    const [a, b, c] = [pending("a", "blob:a"), pending("b", "blob:shared"), pending("c", "blob:shared")];
    composer.addFiles([a, b, c]);
    composer.setPreviewFile(b);
    composer.removeFile(1);
    expect(composer.getState().previewFile).toBe(a);
    expect(revoke).not.toHaveBeenCalled();
    composer.removeFile(0);
    expect(revoke).toHaveBeenCalledWith("blob:a");
    expect(composer.getState().previewFile).toBe(c);
    composer.clearFiles();
    expect(revoke).toHaveBeenLastCalledWith("blob:shared");
    expect(composer.getState()).toMatchObject({ files: [], previewFile: null });
  });

  it("keeps the preview when another file is removed", () => {
    const composer = new ComposerCore(host);
    const [a, b] = [pending("a"), pending("b")];
    composer.addFiles([a, b]);
    composer.removeFile(1);
    expect(composer.getState().previewFile).toBe(a);
  });
});

describe("the preview's attach switch", () => {
  it("drops every pending file but keeps the preview shown, then attaches the previewed file alone", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const composer = new ComposerCore(host);
    const [a, b] = [pending("a", "blob:a"), pending("b", "blob:b")];
    composer.addFiles([a, b]);
    composer.setPreviewFile(b);
    composer.togglePreviewAttached();
    expect(composer.getState()).toMatchObject({ files: [], previewFile: b });
    expect(revoke.mock.calls).toEqual([["blob:a"]]);
    composer.togglePreviewAttached();
    expect(composer.getState().files).toEqual([b]);
    // Clearing the stage lets the preview's address go as well.
    composer.togglePreviewAttached();
    composer.clearFiles();
    expect(revoke).toHaveBeenLastCalledWith("blob:b");
    expect(composer.getState().previewFile).toBeNull();
  });
});

describe("combineParsedAttachments", () => {
  it("joins the non-empty texts and all pictures once every file is read", () => {
    const image = { filename: "p.png", mime_type: "image/jpeg", data_base64: "AA" };
    const ready = [pending("a"), { ...pending("p.png"), parsed: { text: "", images: [image] } }, pending("c")];
    expect(combineParsedAttachments(ready)).toEqual({ text: "a\n\nc", images: [image], allReady: true });
    expect(combineParsedAttachments([...ready, { ...pending("d"), parseStatus: "parsing" }]).allReady).toBe(false);
  });

  it("cuts four 12,000-character files read when chosen at 28,000 characters, as reading them all again would", async () => {
    const composer = new ComposerCore(host);
    const chosen = ["a", "b", "c", "d"].map((n) => new File([n.repeat(12_000)], `${n}.txt`, { type: "text/plain" }));
    await attachFiles(
      {
        files: () => composer.getState().files,
        addFiles: (f) => composer.addFiles(f),
        replaceFile: (a, b) => composer.replaceFile(a, b),
        filesAdded: () => {},
      },
      { pick: async () => chosen, objectUrl: () => null },
    );
    const ready = composer.getState().files;
    expect(ready.every((f) => f.parseStatus === "ready")).toBe(true);
    const sent = await attachmentsForSend(ready);
    expect(sent.text).toHaveLength(28_000 + TRUNCATION_MARK.length);
    expect(sent.text.endsWith(TRUNCATION_MARK)).toBe(true);
    expect(sent).toEqual(await buildAttachmentContext(chosen.map((file) => ({ file, name: file.name, type: file.type }))));
  });
});

describe("pickFiles", () => {
  function answerPicker(answer: (input: HTMLInputElement) => void) {
    return vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      answer(this);
    });
  }

  it("resolves at once with nothing when there is no room", async () => {
    const click = answerPicker(() => {});
    await expect(pickFiles("*", 0)).resolves.toEqual([]);
    expect(click).not.toHaveBeenCalled();
  });

  it("gives at most the room's count of the chosen files, and nothing when cancelled", async () => {
    answerPicker((input) => {
      expect(input).toMatchObject({ type: "file", multiple: true, accept: ".txt" });
      Object.defineProperty(input, "files", { value: files("a.txt", "b.txt", "c.txt") });
      input.dispatchEvent(new Event("change"));
    });
    expect((await pickFiles(".txt", 2)).map((f) => f.name)).toEqual(["a.txt", "b.txt"]);
    vi.restoreAllMocks();
    // The desktop shell titles its chooser from the input.
    answerPicker((input) => {
      expect(input.dataset.chooserTitle).toBe("Adjuntar video");
      input.dispatchEvent(new Event("cancel"));
    });
    await pickFiles("video/*", 1, "Adjuntar video");
    vi.restoreAllMocks();
    answerPicker((input) => input.dispatchEvent(new Event("cancel")));
    await expect(pickFiles(".txt", 2)).resolves.toEqual([]);
    expect(document.querySelectorAll("input[type=file]")).toHaveLength(0);
  });
});
