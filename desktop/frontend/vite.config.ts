/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { buildSettingsPlugin } from "./src/account/buildSettings.ts";

export default defineConfig({
  plugins: [react(), buildSettingsPlugin()],
  clearScreen: false,
  // The direct mode's build switch reaches the page as import.meta.env.CORVANTIS_DIRECT_MODEL.
  envPrefix: ["VITE_", "CORVANTIS_DIRECT_MODEL"],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // Pages are served from an in-program table, so inline data URLs save nothing; keep files whole.
    assetsInlineLimit: 0,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    // A hang fails its test by name instead of holding the run; generous for a loaded two-core machine.
    testTimeout: 20_000,
    hookTimeout: 20_000,
    teardownTimeout: 10_000,
  },
});
