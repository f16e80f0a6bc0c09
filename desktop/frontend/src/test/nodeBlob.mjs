// Node's own Blob: IndexedDB stand-ins clone values with Node's structured clone, which keeps only this
// Blob a Blob (jsdom's comes back as a plain object).
export { Blob as NodeBlob } from "node:buffer";
