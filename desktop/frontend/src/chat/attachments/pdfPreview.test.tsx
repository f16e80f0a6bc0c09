import { render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { FilePreviewBody } from "./FilePreviewBody";

// A stand-in for the PDF library that counts the pages drawn and the loading tasks left alive.
const library = vi.hoisted(() => ({ pages: 0, fail: false, drawn: 0, destroyed: 0, tasks: 0 }));

vi.mock("../../conversation/attachments/pdfReader", () => ({
  pdfjs: {
    getDocument: () => {
      library.tasks++;
      const page = { getViewport: () => ({ width: 10, height: 10 }), render: () => ({ promise: Promise.resolve().then(() => void library.drawn++) }) };
      const pdf = { numPages: library.pages, getPage: async () => page };
      return {
        promise: library.fail ? Promise.reject(new Error("damaged")) : Promise.resolve(pdf),
        destroy: async () => void library.destroyed++,
      };
    },
  },
}));

beforeEach(() => Object.assign(library, { pages: 0, fail: false, drawn: 0, destroyed: 0, tasks: 0 }));

describe("the PDF preview", () => {
  it.each([
    ["a short file is drawn whole", 3, 3, false],
    ["a long file is drawn up to 20 pages", 300, 20, true],
  ])("%s and its loading task is let go", async (_case, pages, drawn, cut) => {
    library.pages = pages;
    const { container } = render(<FilePreviewBody file={new Blob(["%PDF"])} name="p.pdf" locale="en" />);
    await waitFor(() => expect(container.querySelectorAll("canvas")).toHaveLength(drawn));
    expect(library.drawn).toBe(drawn);
    expect(library.destroyed).toBe(library.tasks);
    expect(screen.queryByText("Only the beginning of this file is shown here.") !== null).toBe(cut);
  });

  it("lets the loading task go when the file cannot be opened", async () => {
    library.fail = true;
    render(<FilePreviewBody file={new Blob(["x"])} name="bad.pdf" locale="en" />);
    await screen.findByText("An error occurred while previewing this file.");
    expect(library.destroyed).toBe(1);
  });
});
