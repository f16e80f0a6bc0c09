// Kept apart from the scene's code so the main page can ask for the model without loading three.js.

export const PRISM_MODEL_URL = "/gltf/prism.glb";

/** Asks for the model early, so it is in the page's cache before the scene wants it. */
export function preloadPrismModel(doc: Document = document): void {
  if (doc.querySelector(`link[rel="preload"][href="${PRISM_MODEL_URL}"]`)) return;
  const link = doc.createElement("link");
  link.rel = "preload";
  link.as = "fetch";
  link.href = PRISM_MODEL_URL;
  link.crossOrigin = "anonymous";
  doc.head.appendChild(link);
}
