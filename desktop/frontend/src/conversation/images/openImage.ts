// An image chip under an earlier answer: the picture is asked for again with a fresh token and, once
// the service still has it, shown on the side stage in place of the other panels and the open document.
import type { ChatCores } from "../chatCores";
import { getImage } from "./imageClients";

export async function openImageChip(
  cores: Pick<ChatCores, "session" | "runs" | "modes" | "composer">,
  imageId: string,
  title: string,
  onFailed: () => void,
  read: typeof getImage = getImage,
): Promise<void> {
  try {
    const token = await cores.session.getTokenOrReauth(true);
    if (!token) throw new Error("no session");
    await read({ accessToken: token, imageId });
  } catch {
    onFailed();
    return;
  }
  cores.modes.closePanels();
  cores.runs.stage.closeDocument();
  cores.composer.setPreviewFile(null);
  cores.runs.stage.showImage(imageId, title);
}
