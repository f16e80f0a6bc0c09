import { invoke, isDesktopShell } from "./bridge";

// Outside the desktop shell (a plain browser during development) every page is the main window.
export async function currentWindowLabel(): Promise<string> {
  if (!isDesktopShell()) return "main";
  try {
    return await invoke<string>("shell:window.label");
  } catch {
    return "main";
  }
}
