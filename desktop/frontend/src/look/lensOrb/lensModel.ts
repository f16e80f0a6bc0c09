// Kept apart from the scene's code so any window can ask for the model without loading three.js.

export const LENS_MODEL_URL = "/lens-transformed.glb";

/** Asks for the model early, so it is in the page's cache when the lens scene wants it. */
export function preloadLensModel(doc: Document = document): void {
  if (doc.querySelector(`link[rel="preload"][href="${LENS_MODEL_URL}"]`)) return;
  const link = doc.createElement("link");
  link.rel = "preload";
  link.as = "fetch";
  link.href = LENS_MODEL_URL;
  link.crossOrigin = "anonymous";
  doc.head.appendChild(link);
}
