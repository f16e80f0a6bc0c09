import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

afterEach(() => {
  cleanup();
  // The shown conversation is kept per window session: a test's window must not reopen the last one's.
  if (typeof sessionStorage !== "undefined") sessionStorage.clear();
});
