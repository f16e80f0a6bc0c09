// Whether the web view draws without a GPU. The desktop shell knows; a page outside it, or a shell that
// cannot answer, counts as a GPU: the answer never fails.
import { invoke, isDesktopShell } from "./bridge";

let asked: Promise<boolean> | null = null;

export function drawsInSoftware(): Promise<boolean> {
  if (!isDesktopShell()) return Promise.resolve(false);
  asked ??= invoke<unknown>("shell:webview.draws_in_software").then(
    (answer) => answer === true,
    () => false,
  );
  return asked;
}
