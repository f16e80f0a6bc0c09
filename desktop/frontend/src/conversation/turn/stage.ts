// The side stage of the chat screen: the picture viewer, the documents an answer writes, and the
// dialogs that hold the queue back while they are open.

import { panelItem, type ActivityLocale } from "../../agent/activity";
import type { ChatStreamHandlers } from "../../service/chatTypes";
import type { ActivityEntry } from "../../shell/activityEntry";
import { documentStore, type DocumentStore } from "../documents/documentStore";
import { parseMapPayload } from "../../rich/maps/mapData";
import { makePanelCores, panelsWith, type PanelCores } from "../../rich/sidePanels";
import type { ComposerCore } from "./composerCore";
import type { ChatMessage, RunStateAccess } from "../records/runState";

export interface StageDeps {
  /** The page's documents (the page-wide store when absent). */
  documents?: DocumentStore;
  /** A rich panel takes the side stage: the side panels close. */
  closeSidePanels?(): void;
  /** The side panels' cores (each row's own where absent). */
  panelCores?: Partial<PanelCores>;
}

/** What a document written by the answer does to the turn: its activity item, and the chip on the answer. */
export interface DocumentTurn {
  upsertActivity(entry: ActivityEntry): void;
  updateLastAssistant(fn: (m: ChatMessage) => ChatMessage): void;
  locale(): ActivityLocale;
  now(): number;
}

export class Stage {
  /** Open dialogs that hold the queue and Escape back (task approval, settings, account...). */
  private dialogsOpen = false;

  /** The side panels' cores, by panel. */
  readonly panels: PanelCores;

  constructor(
    private readonly runs: RunStateAccess,
    private readonly composer: ComposerCore,
    private readonly deps: StageDeps,
  ) {
    this.panels = makePanelCores(deps.panelCores);
  }

  get documents(): DocumentStore {
    return this.deps.documents ?? documentStore;
  }

  /** The side panels leave the side stage. */
  closeSidePanels(): void {
    this.deps.closeSidePanels?.();
    for (const { row, core } of panelsWith(this.panels)) row.close(core);
  }

  /** Another conversation shows: the panels that show a conversation's content leave the side stage. */
  closeConversationPanels(): void {
    for (const { row, core } of panelsWith(this.panels)) if (row.heldBy === "conversation") row.close(core);
  }

  /** What the side panels keep goes: a conversation's when one starts, an account's too when it signs out. */
  resetSidePanels(leaving: "conversation" | "account"): void {
    for (const { row, core } of panelsWith(this.panels)) if (row.heldBy === "conversation" || row.heldBy === leaving) row.reset?.(core);
  }

  /** The brief of the map on the open panel, for the turns sent while it shows. */
  mapBrief(): string | undefined {
    return this.panels.map.brief();
  }

  /** A panel takes the side stage from the other panels, the picture, the previewed file and the document. */
  takeStage(): void {
    this.closeSidePanels();
    this.runs.set({ viewer: null });
    this.composer.setPreviewFile(null);
    this.documents.close();
  }

  /** A map chip under an answer: its map opens as a finished map would; false when it does not read as one. */
  openMapAttachment(attachment: Record<string, unknown>): boolean {
    const artifact = parseMapPayload({ ...attachment, map_id: attachment.id });
    if (!artifact) return false;
    this.takeStage();
    this.panels.map.openArtifact(artifact);
    return true;
  }

  get hasOpenDialogs(): boolean {
    return this.dialogsOpen;
  }

  setDialogsOpen(open: boolean): void {
    this.dialogsOpen = open;
    if (!open) this.composer.schedulePump();
  }

  setViewerAttach(attach: boolean): void {
    const viewer = this.runs.getState().viewer;
    if (viewer) this.runs.set({ viewer: { ...viewer, attach } });
  }

  /** A picture of an earlier answer goes onto the side stage, not attached. */
  showImage(imageId: string, title: string): void {
    this.runs.set({ viewer: { imageId, title, attach: false } });
  }

  closeViewer(): void {
    this.runs.set({ viewer: null });
  }

  /** The open document leaves the stage (it stays in the store for its chip); what comes next is shown. */
  closeDocument(): void {
    this.documents.close();
  }

  /** The document events: the page-wide store, the run's activity item, and the chip on the answer. */
  documentHandlers(turn: DocumentTurn): ChatStreamHandlers {
    const store = this.documents;
    const itemOf = (event: Record<string, unknown>, title?: string) =>
      panelItem("document", title ?? (typeof event.title === "string" ? event.title : ""), turn.locale(), turn.now(), String(event.doc_id ?? ""));
    const settleItem = (entry: ActivityEntry) => {
      if (this.runs.getState().activity.some((a) => a.id === entry.id)) turn.upsertActivity(entry);
    };
    return {
      onDocumentStart: (event) => {
        this.runs.set({ viewer: null });
        this.composer.setPreviewFile(null);
        this.closeSidePanels();
        turn.upsertActivity(itemOf(event));
        store.start(event);
      },
      onDocumentMeta: (event) => store.updateMeta(event),
      onDocumentChunk: (event) => store.appendChunk(event),
      onDocumentProcessing: (event) => {
        if (typeof event.doc_id === "string") store.setProcessing(event.doc_id, true);
      },
      onDocumentEnd: (event) => {
        const id = typeof event.doc_id === "string" ? event.doc_id : "";
        if (!id) return;
        const known = store.getState().docs[id];
        const title = typeof event.title === "string" && event.title ? event.title : (known?.title ?? "");
        settleItem({ ...itemOf(event, title), status: "done", endedAt: turn.now() });
        store.finish(event);
        turn.updateLastAssistant((m) =>
          m.attachments?.some((a) => a.kind === "document" && a.id === id)
            ? m
            : { ...m, attachments: [...(m.attachments ?? []), { kind: "document", id, title }] },
        );
      },
      onDocumentError: (event) => {
        const message = typeof event.message === "string" && event.message ? event.message : "unknown_error";
        const title = store.getState().docs[String(event.doc_id)]?.title ?? "";
        settleItem({ ...itemOf(event, title), status: "failed", note: message, endedAt: turn.now() });
        store.fail(event);
      },
    };
  }
}
