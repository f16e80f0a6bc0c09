// Documents the assistant writes while it answers, kept for the whole page: announced, streamed in
// pieces, finished with the addresses of their exports, or brought back from an earlier conversation.
// Every change replaces the store value as a whole and tells the subscribers.

export type ExportKind = "md" | "html" | "pdf" | "docx";
export const EXPORT_KINDS: readonly ExportKind[] = ["md", "html", "pdf", "docx"];

export interface StreamedDocument {
  docId: string;
  title: string;
  kind: string;
  content: string;
  streaming: boolean;
  processing: boolean;
  truncated: boolean;
  error: string | null;
  urls: Record<string, string>;
  formats: string[];
  needsFetch: boolean;
}

export interface DocumentStoreValue {
  docs: Readonly<Record<string, StreamedDocument>>;
  activeDocId: string | null;
}

type Event = Record<string, unknown>;

const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const nonEmpty = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
function urlMap(v: unknown): Record<string, string> | undefined {
  if (!v || typeof v !== "object" || Array.isArray(v)) return undefined;
  const out: Record<string, string> = {};
  for (const [k, u] of Object.entries(v)) if (typeof u === "string" && u) out[k] = u;
  return out;
}
function textList(v: unknown): string[] | undefined {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : undefined;
}

export class DocumentStore {
  private value: DocumentStoreValue = { docs: {}, activeDocId: null };
  private readonly listeners = new Set<() => void>();

  getState = (): DocumentStoreValue => this.value;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private commit(next: DocumentStoreValue): void {
    this.value = next;
    for (const l of [...this.listeners]) l();
  }

  private patch(id: string, change: (doc: StreamedDocument) => StreamedDocument): void {
    const doc = this.value.docs[id];
    if (!doc) return;
    this.commit({ ...this.value, docs: { ...this.value.docs, [id]: change(doc) } });
  }

  start(event: Event): void {
    const id = nonEmpty(event.doc_id);
    if (!id) return;
    const old = this.value.docs[id];
    const doc: StreamedDocument = {
      docId: id,
      title: nonEmpty(event.title) ?? old?.title ?? "Untitled document",
      kind: nonEmpty(event.kind) ?? old?.kind ?? "other",
      content: old?.content ?? "",
      streaming: true,
      processing: false,
      truncated: false,
      error: null,
      urls: old?.urls ?? {},
      formats: old?.formats ?? [],
      needsFetch: false,
    };
    this.commit({ docs: { ...this.value.docs, [id]: doc }, activeDocId: id });
  }

  updateMeta(event: Event): void {
    const id = nonEmpty(event.doc_id);
    if (id) this.patch(id, (d) => ({ ...d, title: nonEmpty(event.title) ?? d.title, kind: nonEmpty(event.kind) ?? d.kind }));
  }

  appendChunk(event: Event): void {
    const id = nonEmpty(event.doc_id);
    const delta = text(event.delta);
    if (id && delta) this.patch(id, (d) => ({ ...d, content: d.content + delta }));
  }

  finish(event: Event): void {
    const id = nonEmpty(event.doc_id);
    if (!id) return;
    this.patch(id, (d) => ({
      ...d,
      title: nonEmpty(event.title) ?? d.title,
      kind: nonEmpty(event.kind) ?? d.kind,
      streaming: false,
      processing: false,
      truncated: event.truncated === true,
      urls: urlMap(event.urls) ?? d.urls,
      formats: textList(event.formats) ?? d.formats,
      error: null,
      needsFetch: false,
    }));
  }

  fail(event: Event): void {
    const id = nonEmpty(event.doc_id);
    if (id) this.patch(id, (d) => ({ ...d, streaming: false, processing: false, error: nonEmpty(event.message) ?? "unknown_error" }));
  }

  setProcessing(id: string, flag: boolean): void {
    this.patch(id, (d) => ({ ...d, processing: flag }));
  }

  /** A document attachment of an earlier message: known by its id only until its addresses are fetched. */
  rehydrate(attachment: { id?: unknown; title?: unknown; doc_kind?: unknown; kind?: unknown; formats?: unknown }): void {
    const id = nonEmpty(attachment.id);
    if (!id || this.value.docs[id]) return;
    const kind = nonEmpty(attachment.doc_kind) ?? (attachment.kind !== "document" ? nonEmpty(attachment.kind) : undefined) ?? "other";
    const doc: StreamedDocument = {
      docId: id,
      title: nonEmpty(attachment.title) ?? "Document",
      kind,
      content: "",
      streaming: false,
      processing: false,
      truncated: false,
      error: null,
      urls: {},
      formats: textList(attachment.formats) ?? [],
      needsFetch: true,
    };
    this.commit({ ...this.value, docs: { ...this.value.docs, [id]: doc } });
  }

  setUrls(id: string, urls: Record<string, string>): void {
    this.patch(id, (d) => ({ ...d, urls, needsFetch: false }));
  }

  setContent(id: string, content: string): void {
    this.patch(id, (d) => ({ ...d, content }));
  }

  open(id: string): void {
    if (this.value.activeDocId !== id) this.commit({ ...this.value, activeDocId: id });
  }

  close(): void {
    if (this.value.activeDocId !== null) this.commit({ ...this.value, activeDocId: null });
  }

  reset(): void {
    this.commit({ docs: {}, activeDocId: null });
  }

  get activeDoc(): StreamedDocument | null {
    const id = this.value.activeDocId;
    return id ? (this.value.docs[id] ?? null) : null;
  }
}

/** The page's one store. */
export const documentStore = new DocumentStore();
