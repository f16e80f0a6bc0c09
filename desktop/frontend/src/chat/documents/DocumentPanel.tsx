// The active document on the side stage: its text as it grows, its exports, an Excel workbook of its
// first table, and attaching it to the next message. A document of an earlier conversation first
// fetches its export addresses, then its markdown text.
import { Download, FileText, Paperclip, X } from "lucide-react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { attachmentTexts } from "../../i18n/areas/attachments";
import { ChatMarkdown } from "../../rich/ChatMarkdown";
import { saveBytesAs, saveUrlAs } from "../../conversation/attachments/saveBytes";
import {
  cleanDocumentFileName,
  fetchDocumentMarkdown,
  fetchDocumentUrls,
  PREVIEW_ERROR_MARKDOWN,
  tableRows,
  workbookBytes,
} from "../../conversation/documents/documentFiles";
import { documentStore, EXPORT_KINDS, type DocumentStore } from "../../conversation/documents/documentStore";

export function useDocuments(store: DocumentStore = documentStore) {
  const value = useSyncExternalStore(store.subscribe, store.getState);
  const activeDoc = value.activeDocId ? (value.docs[value.activeDocId] ?? null) : null;
  return { ...value, activeDoc, activeDocProcessing: activeDoc?.processing === true };
}

export interface DocumentPanelProps {
  locale: string;
  /** Attachments are pending. */
  clipped: boolean;
  onToggleClip(content: string, fileName: string): void;
  onDownloadError(): void;
  onNoTables(): void;
  /** The access token, refreshed when `force`. */
  getToken(force: boolean): Promise<string | null>;
  store?: DocumentStore;
  saveUrl?: typeof saveUrlAs;
  saveBytes?: typeof saveBytesAs;
}

export function DocumentPanel({
  locale,
  clipped,
  onToggleClip,
  onDownloadError,
  onNoTables,
  getToken,
  store = documentStore,
  saveUrl = saveUrlAs,
  saveBytes = saveBytesAs,
}: DocumentPanelProps) {
  const t = attachmentTexts(locale);
  const { activeDoc: doc } = useDocuments(store);
  const body = useRef<HTMLDivElement>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const id = doc?.docId ?? null;
  const needsFetch = doc?.needsFetch === true;
  const mdUrl = doc?.urls.md ?? null;
  const wantsText = doc !== null && !doc.streaming && doc.content.trim() === "" && mdUrl !== null;

  useEffect(() => {
    if (!id || !needsFetch) return;
    const abort = new AbortController();
    void (async () => {
      try {
        const token = await getToken(true);
        const urls = await fetchDocumentUrls(id, token, abort.signal);
        const now = store.activeDoc;
        if (abort.signal.aborted || now?.docId !== id || !now.needsFetch) return;
        store.setUrls(id, urls);
        // Without a text address there is nothing to wait for: say so rather than "Preparing…" for ever.
        if (!urls.md && now.content.trim() === "") store.setContent(id, PREVIEW_ERROR_MARKDOWN);
      } catch (err) {
        if (abort.signal.aborted) return;
        console.warn("[documents] export addresses", err);
        const now = store.getState().docs[id];
        if (!now?.needsFetch) return;
        store.setUrls(id, {});
        if (now.content.trim() === "") store.setContent(id, PREVIEW_ERROR_MARKDOWN);
      }
    })();
    return () => abort.abort();
  }, [id, needsFetch, getToken, store]);

  useEffect(() => {
    if (!id || !wantsText || !mdUrl) return;
    const abort = new AbortController();
    void fetchDocumentMarkdown(mdUrl, abort.signal).then((text) => {
      const now = store.getState().docs[id];
      if (text !== null && now && !now.streaming && now.content.trim() === "") store.setContent(id, text);
    });
    return () => abort.abort();
  }, [id, wantsText, mdUrl, store]);

  if (!doc) return null;
  const fileName = cleanDocumentFileName(doc.title, t.documentFallbackName);
  const exportXls = async () => {
    const table = body.current?.querySelector("table");
    if (!table) return onNoTables();
    try {
      await saveBytes(`${fileName}.xlsx`, await workbookBytes(tableRows(table), t.sheetName));
    } catch {
      onDownloadError();
    }
  };
  return (
    <section className="stage-card stage-document" data-testid="document-panel" data-streaming={doc.streaming}>
      <header className="stage-card-header">
        <FileText size={16} aria-hidden="true" />
        <span className="stage-document-title">{(doc.title || t.document).toUpperCase()}</span>
        <span className="stage-spacer" />
        <div className="stage-download" onMouseEnter={() => setMenuOpen(true)} onMouseLeave={() => setMenuOpen(false)}>
          <button
            type="button"
            className="stage-round stage-round--small"
            title={t.download}
            aria-label={t.download}
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen(true)}
          >
            <Download size={14} aria-hidden="true" />
          </button>
          {menuOpen && (
            <div className="stage-exports" role="group" aria-label={t.download}>
              {EXPORT_KINDS.map((kind) => {
                const url = doc.urls[kind];
                const blocked = doc.streaming || !url;
                return (
                  <button
                    key={kind}
                    type="button"
                    className="chat-badge stage-export"
                    disabled={blocked}
                    title={doc.streaming ? t.exportGenerating : !url ? t.exportNotAvailable : undefined}
                    onClick={() => void saveUrl(url!, `${fileName}.${kind}`).catch(onDownloadError)}
                  >
                    {kind.toUpperCase()}
                  </button>
                );
              })}
              <button
                type="button"
                className="chat-badge stage-export"
                disabled={doc.streaming}
                title={doc.streaming ? t.exportGenerating : undefined}
                onClick={() => void exportXls()}
              >
                XLS
              </button>
            </div>
          )}
        </div>
        <button
          type="button"
          className="stage-round stage-round--small"
          title={clipped ? t.attached : t.attachToChat}
          aria-label={clipped ? t.attached : t.attachToChat}
          aria-pressed={clipped}
          onClick={() => onToggleClip(doc.content, `${fileName}.md`)}
        >
          <Paperclip size={14} aria-hidden="true" />
        </button>
        <button type="button" className="stage-round stage-round--small" title={t.closeDocument} aria-label={t.closeDocument} onClick={() => store.close()}>
          <X size={14} aria-hidden="true" />
        </button>
      </header>
      <div className="stage-card-body stage-document-body" ref={body}>
        {doc.content ? <ChatMarkdown content={doc.content} variant="assistant" tone="chat" /> : <p className="file-preview-note">{t.preparingDocument}</p>}
        {doc.error && <p className="stage-document-error">{doc.error}</p>}
      </div>
    </section>
  );
}
