import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DocumentPanel } from "./DocumentPanel";
import { cleanDocumentFileName, fetchDocumentUrls, PREVIEW_ERROR_MARKDOWN } from "../../conversation/documents/documentFiles";
import { DocumentStore } from "../../conversation/documents/documentStore";
import { MODULE_LOAD_WAIT_MS } from "../../test/waits";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("the document store", () => {
  it("drops chunks before the start, names an error without a message, and keeps content and addresses on a second start", () => {
    const store = new DocumentStore();
    const seen: unknown[] = [];
    store.subscribe(() => seen.push(store.getState()));
    store.appendChunk({ doc_id: "d1", delta: "lost" });
    expect(store.getState().docs).toEqual({});
    store.start({ doc_id: "d1", title: 7, kind: "report" });
    expect(store.activeDoc).toMatchObject({ title: "Untitled document", kind: "report", streaming: true, content: "" });
    store.appendChunk({ doc_id: "d1", delta: "# Plan\n" });
    store.appendChunk({ doc_id: "d1", delta: "" });
    store.finish({ doc_id: "d1", title: "Plan", urls: { md: "https://x/p.md", pdf: 3 }, truncated: true, formats: ["md"] });
    expect(store.activeDoc).toMatchObject({
      title: "Plan",
      content: "# Plan\n",
      streaming: false,
      truncated: true,
      urls: { md: "https://x/p.md" },
      formats: ["md"],
    });
    store.start({ doc_id: "d1" });
    expect(store.activeDoc).toMatchObject({ title: "Plan", content: "# Plan\n", streaming: true, urls: { md: "https://x/p.md" }, truncated: false });
    store.fail({ doc_id: "d1" });
    expect(store.activeDoc).toMatchObject({ streaming: false, error: "unknown_error" });
    // Every change is a new value.
    expect(new Set(seen).size).toBe(seen.length);
  });

  it("brings back a document of an earlier conversation once, needing its addresses", () => {
    const store = new DocumentStore();
    store.rehydrate({ id: "old", doc_kind: "memo", formats: ["pdf"] });
    expect(store.getState().docs.old).toMatchObject({ title: "Document", kind: "memo", needsFetch: true, streaming: false, formats: ["pdf"] });
    store.setContent("old", "kept");
    store.rehydrate({ id: "old", title: "Again" });
    expect(store.getState().docs.old).toMatchObject({ title: "Document", content: "kept" });
    store.setUrls("old", { md: "u" });
    expect(store.getState().docs.old.needsFetch).toBe(false);
  });
});

describe("document file names and addresses", () => {
  it.each([
    ['Plan: "Q3" / draft?', "Plan Q3 draft"],
    ['  /\\\\:*?"<>|  ', "AI Document"],
    ["Cafe\u0301   menu", "Café menu"],
  ])("%j is saved as %j", (title, name) => expect(cleanDocumentFileName(title, "AI Document")).toBe(name));

  it("asks the service with the token and the id percent-encoded, and names a failure by its status", async () => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "https://svc.test");
    const fetchMock = vi.fn(async (url: string) =>
      url.includes("missing") ? new Response("{}", { status: 404 }) : new Response(JSON.stringify({ urls: { md: "https://files/x.md", bad: 1 } })),
    );
    vi.stubGlobal("fetch", fetchMock);
    await expect(fetchDocumentUrls("a/b", "tok")).resolves.toEqual({ md: "https://files/x.md" });
    expect(fetchMock).toHaveBeenCalledWith(
      "https://svc.test/api/documents/a%2Fb",
      expect.objectContaining({ headers: { "ngrok-skip-browser-warning": "true", Authorization: "Bearer tok" } }),
    );
    await expect(fetchDocumentUrls("missing", null)).rejects.toThrow("Document fetch failed (404)");
  });
});

function panel(store: DocumentStore, extra: Partial<Parameters<typeof DocumentPanel>[0]> = {}) {
  const calls = { saveUrl: vi.fn(async () => true), saveBytes: vi.fn(async () => true), toggle: vi.fn(), failed: vi.fn(), noTables: vi.fn() };
  render(
    <DocumentPanel
      locale="en"
      clipped={false}
      onToggleClip={calls.toggle}
      onDownloadError={calls.failed}
      onNoTables={calls.noTables}
      getToken={async () => "tok"}
      store={store}
      saveUrl={calls.saveUrl}
      saveBytes={calls.saveBytes}
      {...extra}
    />,
  );
  return calls;
}

const exportButton = (name: string) => screen.getByRole("button", { name });

describe("DocumentPanel", () => {
  it("disables every export while streaming, then only those without an address", async () => {
    const store = new DocumentStore();
    store.start({ doc_id: "d", title: "Plan" });
    const calls = panel(store);
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(screen.getByText("Preparing document…")).toBeTruthy();
    for (const name of ["MD", "HTML", "PDF", "DOCX", "XLS"]) {
      expect(exportButton(name)).toHaveProperty("disabled", true);
      expect(exportButton(name).title).toBe("Generating…");
    }
    act(() => store.appendChunk({ doc_id: "d", delta: "Hello" }));
    act(() => store.finish({ doc_id: "d", urls: { md: "https://files/p.md" } }));
    expect(exportButton("MD")).toHaveProperty("disabled", false);
    expect(exportButton("PDF")).toMatchObject({ disabled: true, title: "Not available" });
    fireEvent.click(exportButton("MD"));
    expect(calls.saveUrl).toHaveBeenCalledWith("https://files/p.md", "Plan.md");
  });

  it("XLS without a table says so and writes nothing; with one it saves the workbook under the clean name", async () => {
    const store = new DocumentStore();
    store.start({ doc_id: "d", title: "???" });
    store.appendChunk({ doc_id: "d", delta: "No table here." });
    store.finish({ doc_id: "d" });
    const calls = panel(store);
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    fireEvent.click(exportButton("XLS"));
    await waitFor(() => expect(calls.noTables).toHaveBeenCalled());
    expect(calls.saveBytes).not.toHaveBeenCalled();

    act(() => store.setContent("d", "| City | Towers |\n| --- | --- |\n| Norwen | 4 |\n"));
    await screen.findByRole("table");
    fireEvent.click(exportButton("XLS"));
    // The workbook writer loads on first use, which takes a while on a busy machine.
    await waitFor(() => expect(calls.saveBytes).toHaveBeenCalled(), { timeout: MODULE_LOAD_WAIT_MS });
    const [name, bytes] = calls.saveBytes.mock.calls[0] as unknown as [string, Uint8Array];
    expect(name).toBe("AI Document.xlsx");
    const { default: ExcelJS } = await import("exceljs");
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.buffer as ArrayBuffer);
    expect(book.worksheets[0].name).toBe("AI Data");
    expect(book.worksheets[0].getRow(2).values).toEqual([undefined, "Norwen", "4"]);
  });

  it("attaches the document as markdown under the fallback name", () => {
    const store = new DocumentStore();
    store.start({ doc_id: "d", title: "<>" });
    store.appendChunk({ doc_id: "d", delta: "Body" });
    const calls = panel(store);
    fireEvent.click(screen.getByRole("button", { name: "Attach to Chat" }));
    expect(calls.toggle).toHaveBeenCalledWith("Body", "AI Document.md");
  });

  it("restores a document: addresses, then its text; a 404 on its text shows the error preview", async () => {
    const fetchMock = vi.fn(async (url: string, _init?: RequestInit) => {
      if (url.endsWith("/api/documents/old")) return new Response(JSON.stringify({ urls: { md: "https://files/old.md" } }));
      return new Response("gone", { status: 404 });
    });
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "https://svc.test");
    vi.stubGlobal("fetch", fetchMock);
    const store = new DocumentStore();
    store.rehydrate({ id: "old", title: "Old plan" });
    store.open("old");
    panel(store);
    await waitFor(() => expect(store.getState().docs.old.content).toBe(PREVIEW_ERROR_MARKDOWN), { timeout: MODULE_LOAD_WAIT_MS });
    expect(fetchMock.mock.calls.map((c) => c[0])).toEqual(["https://svc.test/api/documents/old", "https://files/old.md"]);
    expect(fetchMock.mock.calls[1][1]).toMatchObject({ credentials: "omit" });
    await screen.findByText("Error loading preview");
  });

  // Every way the restore can come up empty ends on the error preview, never on "Preparing…" for ever.
  it.each<[string, (url: string) => Response | Promise<Response>]>([
    ["the addresses answer 500", () => new Response("boom", { status: 500 })],
    ["the addresses answer 401", () => new Response("no", { status: 401 })],
    ["the network fails", () => Promise.reject(new TypeError("Failed to fetch"))],
    [
      "the addresses hold no text address",
      (url) => (url.endsWith("/old") ? new Response(JSON.stringify({ urls: { pdf: "https://files/old.pdf" } })) : new Response("x")),
    ],
    ["the text is empty", (url) => (url.endsWith("/old") ? new Response(JSON.stringify({ urls: { md: "https://files/old.md" } })) : new Response(" \n "))],
  ])("restoring when %s shows the error preview", async (_case, answer) => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "https://svc.test");
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => answer(url)),
    );
    const store = new DocumentStore();
    store.rehydrate({ id: "old", title: "Old plan" });
    store.open("old");
    panel(store);
    await screen.findByText("Error loading preview", undefined, { timeout: MODULE_LOAD_WAIT_MS });
    expect(store.getState().docs.old).toMatchObject({ content: PREVIEW_ERROR_MARKDOWN, needsFetch: false });
    expect(screen.queryByText("Preparing document…")).toBeNull();
  });
});
