// Generated images beyond making them: reading one again by id, saving it where the user chooses,
// and sending it with the next message.
import type { ChatImage } from "../../service/chatTypes";
import { requireServiceBaseUrl } from "../../service/serviceUrl";
import { desktopSaveDeps, safeFileName, saveWithDialog, type SaveDeps } from "../attachments/saveBytes";
import { fetchImageAttachment, fetchImageFile, ServiceCallError, type GeneratedImage } from "../turnClients";

export async function getImage(p: { accessToken: string | null; imageId: string }): Promise<GeneratedImage> {
  const headers: Record<string, string> = { Accept: "application/json" };
  if (p.accessToken) headers.Authorization = `Bearer ${p.accessToken}`;
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/images/${encodeURIComponent(p.imageId)}`, { headers });
  if (!response.ok) throw new ServiceCallError("ImageGenError", response.status, `HTTP ${response.status}`);
  const answer = (await response.json()) as Partial<GeneratedImage> | null;
  if (typeof answer?.download_url !== "string" || !answer.download_url) throw new Error("image gen: missing download_url");
  return { ...answer, image_id: typeof answer.image_id === "string" ? answer.image_id : p.imageId, download_url: answer.download_url };
}

export function imageFileName(imageId: string): string {
  return `norwenthal-${imageId}.png`;
}

/** The save dialog ("Save image", PNG), then the picture's bytes written where the user chose. */
export function saveImageAs(p: { accessToken: string | null; imageId: string; filename?: string }, deps: SaveDeps = desktopSaveDeps): Promise<boolean> {
  const name = safeFileName(p.filename || "norwenthal.png");
  return saveWithDialog(
    name,
    { title: "Save image", filters: [{ name: "PNG", extensions: ["png"] }] },
    async () => new Uint8Array(await (await fetchImageFile(p.accessToken, p.imageId)).arrayBuffer()),
    deps,
  );
}

export function imageAsAttachment(p: { accessToken: string | null; imageId: string; filename: string }): Promise<ChatImage> {
  return fetchImageAttachment(p);
}
