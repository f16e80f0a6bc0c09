// Pictures go to the model as JPEG no larger than its vision input takes: the longer side at most
// 1568 px, never enlarged.
import { blobToBase64 } from "../turnClients";

export const MAX_IMAGE_SIDE = 1568;
export const JPEG_QUALITY = 0.82;

export interface DownscaledImage {
  filename: string;
  mime_type: "image/jpeg";
  data_base64: string;
  width: number;
  height: number;
}

/** The size a picture is sent at: scaled so its longer side fits, each side at least 1 px. */
export function fitWithin(width: number, height: number, limit = MAX_IMAGE_SIDE): { width: number; height: number } {
  const longer = Math.max(width, height);
  const scale = longer > limit ? limit / longer : 1;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

async function decode(file: Blob): Promise<{ source: CanvasImageSource; width: number; height: number; done(): void }> {
  if (typeof createImageBitmap === "function") {
    const bitmap = await createImageBitmap(file);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, done: () => bitmap.close() };
  }
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    await new Promise<void>((resolve, reject) => {
      img.onload = () => resolve();
      img.onerror = () => reject(new Error("Image decode failed"));
      img.src = url;
    });
    return { source: img, width: img.naturalWidth, height: img.naturalHeight, done: () => URL.revokeObjectURL(url) };
  } catch (err) {
    URL.revokeObjectURL(url);
    throw err;
  }
}

export async function downscaleImage(file: Blob, name: string): Promise<DownscaledImage> {
  const canvas = typeof document !== "undefined" ? document.createElement("canvas") : null;
  const context = canvas?.getContext("2d") ?? null;
  if (!canvas || !context) throw new Error("Canvas not available");
  const picture = await decode(file);
  try {
    const size = fitWithin(picture.width, picture.height);
    canvas.width = size.width;
    canvas.height = size.height;
    context.drawImage(picture.source, 0, 0, size.width, size.height);
    const jpeg = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
    if (!jpeg) throw new Error("Image encode failed");
    return { filename: name, mime_type: "image/jpeg", data_base64: await blobToBase64(jpeg), width: size.width, height: size.height };
  } finally {
    picture.done();
  }
}
