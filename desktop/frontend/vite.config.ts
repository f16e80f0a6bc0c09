/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { buildSettingsPlugin } from "./src/account/buildSettings.ts";
// Each test's own limit follows the one wait setting.
import { TEST_WAIT_MS } from "./src/test/waits.ts";

// Test files that need no DOM (each passes in Node's environment).
const NODE_TESTS = [
  "src/account/account.test.ts",
  "src/account/buildSettings.test.ts",
  "src/agent/activity.test.ts",
  "src/agent/gitReads.test.ts",
  "src/agent/writeLocalBytes.test.ts",
  "src/conversation/answerAssembly.test.ts",
  "src/conversation/buildConfig.test.ts",
  "src/conversation/chatApi.test.ts",
  "src/conversation/chatStandin.integration.test.ts",
  "src/conversation/composer/composerInput.test.ts",
  "src/conversation/composer/composerSubmit.test.ts",
  "src/conversation/looksLikeChat.test.ts",
  "src/conversation/workspaceTurn.integration.test.ts",
  "src/i18n/messageTexts.test.ts",
  "src/importRules.test.ts",
  "src/integrations/catalog.test.ts",
  "src/integrations/setupFlows.test.ts",
  "src/mcp/mcpSync.test.ts",
  "src/mcp/unrealArgChecks.test.ts",
  "src/reconnect/reconnect.test.ts",
  "src/rich/codeDetection.test.ts",
  "src/rich/previewCards.test.ts",
  "src/rich/textRules.test.ts",
  "src/service/clientActions.test.ts",
  "src/service/clientContext.test.ts",
  "src/service/signInError.test.ts",
  "src/service/sseStream.test.ts",
  "src/service/store.test.ts",
  "src/service/streamEvents.test.ts",
  "src/shell/orb.test.ts",
  "src/look/lensOrb/lensAsset.test.ts",
  "src/look/wallpaper/prismAsset.test.ts",
];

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
    // A hang fails its test by name instead of holding the run; generous for a loaded two-core machine.
    testTimeout: Math.max(20_000, 4 * TEST_WAIT_MS),
    hookTimeout: Math.max(20_000, 4 * TEST_WAIT_MS),
    teardownTimeout: 10_000,
    // Files that touch no DOM run in Node's own environment without the DOM set-up: jsdom and the
    // testing library's set-up are most of a small file's time. Every other file gets the DOM.
    projects: [
      {
        extends: true,
        test: {
          name: "dom",
          environment: "jsdom",
          setupFiles: ["./src/test-setup.ts"],
          include: ["src/**/*.test.{ts,tsx}"],
          exclude: NODE_TESTS,
        },
      },
      { extends: true, test: { name: "node", environment: "node", include: NODE_TESTS } },
    ],
  },
});
