// Every window loads the same page; its label decides which app runs in it.

import { StrictMode, type ComponentType } from "react";
import { createRoot, type Root } from "react-dom/client";
import { isOrbWindow } from "./shell/orb";
import { ThemeProvider } from "./look/theme/ThemeProvider";
import { applyChatBubbleStyle, applyChatSheet, readChatBubbleStyle, readChatSheet } from "./look/theme/themeStore";
import { ToastProvider } from "./look/toast/ToastProvider";
import { preloadPrismModel } from "./look/wallpaper/prismPreload";
import { markReducedMotion } from "./look/wallpaper/reducedMotion";
import { hydrateWallpaper, installWallpaperTestHook } from "./look/wallpaper/wallpaperStore";

export async function boot(rootElement: HTMLElement): Promise<Root> {
  markReducedMotion();
  const orb = await isOrbWindow();
  let Component: ComponentType;
  if (orb) {
    document.querySelector(".boot-titlebar")?.classList.add("hidden");
    Component = (await import("./orb/OrbWindowApp")).OrbWindowApp;
  } else {
    // The chat looks apply before the app's code arrives, like the theme does.
    applyChatBubbleStyle(readChatBubbleStyle());
    applyChatSheet(readChatSheet());
    // The stored wallpaper and the user's image are read while the app's code arrives.
    void hydrateWallpaper();
    preloadPrismModel();
    installWallpaperTestHook();
    // The app's code arrives while the integrations read their secrets; it renders only after, since the
    // server list it reads must hold them by then.
    const app = import("./chat/App");
    await (await import("./mcp/startup")).startIntegrations();
    Component = (await app).App;
  }
  const root = createRoot(rootElement);
  root.render(
    <StrictMode>
      <ThemeProvider>
        <ToastProvider>
          <Component />
        </ToastProvider>
      </ThemeProvider>
    </StrictMode>,
  );
  return root;
}
