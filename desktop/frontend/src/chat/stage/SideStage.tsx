// The side stage beside the chat: the first open of the rich panels in their order of precedence
// (the side panels in their rows' order, the active document, the previewed attachment, the generated
// image, the workspace viewer), one at a time. While anything shows, the main window is widened.
import { lazy, Suspense, useCallback, useEffect, useMemo, useSyncExternalStore, type ComponentType } from "react";
import type { WorkspaceFlows } from "../../agent/workspaceFlows";
import { attachmentTexts } from "../../i18n/areas/attachments";
import type { LocaleStrings } from "../../i18n/types";
import { windowHandle } from "../../shell/windows";
import { isDesktopShell } from "../../shell/bridge";
import { useToast } from "../../look/toast/ToastProvider";
import { AttachmentPreview } from "../attachments/AttachmentPreview";
import { useChatCores, useComposer, useRun, useSession } from "../chatHooks";
import { ImageViewer } from "../images/ImageViewer";
import { useBlobUrl } from "../images/useBlobUrl";
import { fetchImageFile } from "../../conversation/turnClients";
import { documentStore } from "../../conversation/documents/documentStore";
import { toggleDocumentAttachment } from "../../conversation/documents/openDocument";
import { ProjectPanel } from "../screens/ChatProjects";
import { PanelWindowLayout } from "../../conversation/stage/windowLayout";
import { SIDE_PANELS, panelsWith, type AnyPanel, type PanelCore, type PanelCores, type PanelName, type StageSlotProps } from "../../rich/sidePanels";
import "./stage.css";

// The document panel renders markdown: it loads with the first document.
const DocumentPanel = lazy(async () => ({ default: (await import("../documents/DocumentPanel")).DocumentPanel }));
// The side panels load the first time they show, each with its own libraries.
const PANEL_SLOTS = new Map<string, ComponentType<StageSlotProps<PanelCore>>>(
  SIDE_PANELS.map((row: AnyPanel) => [row.panel, lazy<ComponentType<StageSlotProps<PanelCore>>>(row.stage)]),
);

/** The first side panel open, in the rows' order of precedence. */
function useOpenPanel(cores: PanelCores): PanelName | null {
  const subscribe = useCallback(
    (changed: () => void) => {
      const offs = panelsWith(cores).map(({ core }) => core.subscribe(changed));
      return () => offs.forEach((off) => off());
    },
    [cores],
  );
  const open = () => (panelsWith(cores).find(({ row, core }) => row.isOpen(core))?.row.panel as PanelName | undefined) ?? null;
  return useSyncExternalStore(subscribe, open, open);
}

const noWorkspace = { subscribe: () => () => undefined, getState: () => null };

/** One page, one main window: the layout keeps what it saved across the stage's remounts. */
const mainWindowLayout = new PanelWindowLayout(() => (isDesktopShell() ? windowHandle("main") : null));

export function SideStage({ t, workspace }: { t: LocaleStrings; workspace?: WorkspaceFlows }) {
  const { composer, runs, session } = useChatCores();
  const workspaceView = useSyncExternalStore(workspace?.subscribe ?? noWorkspace.subscribe, workspace?.getState ?? noWorkspace.getState);
  const workspaceOpen = workspaceView !== null && workspaceView.current !== null && workspaceView.panelOpen;
  const { showToast } = useToast();
  const files = useComposer((s) => s.files);
  const previewFile = useComposer((s) => s.previewFile);
  const viewer = useRun((s) => s.viewer);
  const token = useSession((s) => s.token);
  const loadImage = useCallback((id: string) => fetchImageFile(session.getState().token, id), [session]);
  const imageUrl = useBlobUrl(viewer?.imageId ?? null, loadImage);
  const downloadFailed = useCallback(() => showToast(t.downloadFailed, "error"), [showToast, t]);

  const activeDocId = useSyncExternalStore(documentStore.subscribe, () => documentStore.getState().activeDocId);
  const cores = runs.stage.panels;
  const panel = useOpenPanel(cores);
  const shown = useMemo(
    () => panel ?? (activeDocId ? "document" : previewFile ? "preview" : viewer ? "image" : workspaceOpen ? "workspace" : null),
    [panel, activeDocId, previewFile, viewer, workspaceOpen],
  );
  const getToken = useCallback((force: boolean) => session.getTokenOrReauth(force), [session]);
  const toggleDocumentClip = useCallback((content: string, fileName: string) => toggleDocumentAttachment(composer, content, fileName), [composer]);
  useEffect(() => {
    void mainWindowLayout.setPanelWindowLayout(shown !== null);
  }, [shown !== null]);
  useEffect(() => () => void mainWindowLayout.setPanelWindowLayout(false), []);

  if (!shown) return null;
  const PanelSlot = panel ? PANEL_SLOTS.get(panel) : undefined;
  return (
    <aside className="side-stage" aria-label={attachmentTexts(t.code).stageLabel} data-testid="side-stage" data-shows={shown}>
      {PanelSlot && panel ? (
        <Suspense fallback={null}>
          <PanelSlot key={panel} core={cores[panel]} accessToken={token} locale={t.code} />
        </Suspense>
      ) : shown === "workspace" && workspace ? (
        <ProjectPanel t={t} flows={workspace} />
      ) : shown === "document" ? (
        <Suspense fallback={null}>
          <DocumentPanel
            locale={t.code}
            clipped={files.length > 0}
            onToggleClip={toggleDocumentClip}
            onDownloadError={downloadFailed}
            onNoTables={() => showToast(attachmentTexts(t.code).noTables, "error")}
            getToken={getToken}
          />
        </Suspense>
      ) : shown === "preview" && previewFile ? (
        <AttachmentPreview
          file={previewFile}
          locale={t.code}
          clipped={files.length > 0}
          onClose={() => composer.clearFiles()}
          onToggleClip={() => composer.togglePreviewAttached()}
        />
      ) : viewer ? (
        <ImageViewer
          imageUrl={imageUrl}
          imageId={viewer.imageId}
          accessToken={token}
          locale={t.code}
          clipped={viewer.attach}
          onClose={() => runs.stage.closeViewer()}
          onToggleClip={() => runs.stage.setViewerAttach(!viewer.attach)}
          onDownloadError={downloadFailed}
        />
      ) : null}
    </aside>
  );
}
