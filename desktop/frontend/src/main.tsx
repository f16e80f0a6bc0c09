import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { currentWindowLabel } from "./shell/windowLabel";

async function boot() {
  const label = await currentWindowLabel();
  const root = createRoot(document.getElementById("root")!);
  if (label === "orb") {
    const { OrbWindowApp } = await import("./OrbWindowApp");
    root.render(<StrictMode><OrbWindowApp /></StrictMode>);
  } else {
    const { App } = await import("./App");
    root.render(<StrictMode><App /></StrictMode>);
  }
}

void boot();
