// The side stage beside the chat: the first open of the rich panels in their order of precedence
// (the social, trip and map panels, the active document, the previewed attachment, the generated
// image, the workspace viewer), one at a time. While anything shows, the main window is widened.
import { lazy, Suspense, useCallback, useEffect, useMemo, useSyncExternalStore } from "react";
import type { WorkspaceFlows } from "../../agent/workspaceFlows";
import { useTripPanel } from "../../rich/travel/tripPanel";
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
import { useMapPanel } from "../../rich/maps/mapPanelStore";
import { useSocialDraftPanel } from "../../rich/social/socialDrafts";
import "./stage.css";

// The document panel renders markdown: it loads with the first document.
const DocumentPanel = lazy(async () => ({ default: (await import("../documents/DocumentPanel")).DocumentPanel }));
// The map panel brings the map library: it loads with the first map, as the social panel with its first draft.
const MapPanel = lazy(async () => ({ default: (await import("../../rich/maps/MapPanel")).MapPanel }));
const SocialPanel = lazy(async () => ({ default: (await import("../../rich/social/SocialPanel")).SocialPanel }));
// The trip panel, its offers and their booking load with the first travel answer or Trip mode.
const TripPanel = lazy(async () => ({ default: (await import("../../rich/travel/TripPanel")).TripPanel }));

const noWorkspace = { subscribe: () => () => undefined, getState: () => null };

/** One page, one main window: the layout keeps what it saved across the stage's remounts. */
const mainWindowLayout = new PanelWindowLayout(() => (isDesktopShell() ? windowHandle("main") : null));

export function SideStage({ t, workspace }: { t: LocaleStrings; workspace?: WorkspaceFlows }) {
  const { composer, runs, session, trip } = useChatCores();
  const travel = useTripPanel(trip);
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
  const map = useMapPanel(runs.stage.maps);
  const social = useSocialDraftPanel(runs.stage.social);
  const mapShown = map.panelOpen && map.artifact !== null;
  const shown = useMemo(
    () =>
      social.panelOpen
        ? "social"
        : travel.panelOpen
          ? "trip"
          : mapShown
            ? "map"
            : activeDocId
              ? "document"
              : previewFile
                ? "preview"
                : viewer
                  ? "image"
                  : workspaceOpen
                    ? "workspace"
                    : null,
    [social.panelOpen, travel.panelOpen, mapShown, activeDocId, previewFile, viewer, workspaceOpen],
  );
  const getToken = useCallback((force: boolean) => session.getTokenOrReauth(force), [session]);
  const toggleDocumentClip = useCallback((content: string, fileName: string) => toggleDocumentAttachment(composer, content, fileName), [composer]);
  useEffect(() => {
    void mainWindowLayout.setPanelWindowLayout(shown !== null);
  }, [shown !== null]);
  useEffect(() => () => void mainWindowLayout.setPanelWindowLayout(false), []);

  if (!shown) return null;
  return (
    <aside className="side-stage" aria-label={attachmentTexts(t.code).stageLabel} data-testid="side-stage" data-shows={shown}>
      {shown === "social" ? (
        <Suspense fallback={null}>
          <SocialPanel social={social} accessToken={token} locale={t.code} onClose={() => social.closePanel()} />
        </Suspense>
      ) : shown === "trip" ? (
        <Suspense fallback={null}>
          <TripPanel travel={travel} locale={t.code} accessToken={token} onClose={travel.closePanel} />
        </Suspense>
      ) : shown === "map" && map.artifact ? (
        <Suspense fallback={null}>
          <MapPanel artifact={map.artifact} locale={t.code} language={t.code} onClose={() => map.closePanel()} />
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
