/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // Pages are served from an in-program table, so inline data URLs save nothing; keep files whole.
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        // Formula rendering is the largest part of the message renderer and only answers with formulas
        // use it; as a file of its own it loads beside the renderer instead of inside it.
        codeSplitting: {
          groups: [{ name: "katex", test: /node_modules[\\/](katex|rehype-katex|remark-math|micromark-extension-math|mdast-util-math|hast-util-from-dom)[\\/]/ }],
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
