import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { McpPreviewCard } from "./McpPreviewCard";
import type { PreviewCard } from "./previewCards";

const canva: PreviewCard = {
  key: "canva:canva.com/design/d1",
  id: "canva",
  providerName: "Canva",
  href: "https://www.canva.com/design/D1/view",
  title: "Design ready",
  actionLabel: "Edit in Canva",
  actionUrl: "https://www.canva.com/design/D1/edit",
  embedUrl: "https://www.canva.com/design/D1/view?embed",
  logo: "/Canva/canva-seeklogo.svg",
};

afterEach(() => vi.restoreAllMocks());

describe("McpPreviewCard", () => {
  it("shows the picture first, then the sandboxed frame and the logo once the picture fails", () => {
    const { container } = render(<McpPreviewCard model={{ ...canva, imageUrl: "https://cdn.example/p.png" }} />);
    expect(screen.getByRole("region", { name: "Design ready" })).toBeInTheDocument();
    expect(container.querySelector("iframe")).toBeNull();
    fireEvent.error(container.querySelector(".mcp-preview-card__image")!);
    const frame = container.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe(canva.embedUrl);
    expect(frame.getAttribute("sandbox")).not.toContain("allow-top-navigation");
    expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer-when-downgrade");
    expect(frame.getAttribute("loading")).toBe("lazy");
    expect(container.querySelector(".mcp-preview-card__logo")).not.toBeNull();
    // A cross-origin document cannot be read: loaded means ready.
    Object.defineProperty(frame, "contentDocument", { get: () => null });
    fireEvent.load(frame);
    expect(frame).toHaveClass("mcp-preview-card__frame--ready");
  });

  it("frames only recognised https pages and shows pictures only over http(s)", () => {
    const { container } = render(
      <McpPreviewCard model={{ ...canva, imageUrl: "file:///etc/passwd", embedUrl: "https://evil.example/design/x/view", logo: undefined }} />,
    );
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("iframe")).toBeNull();
    expect(container.querySelector(".mcp-preview-card__name")).toHaveTextContent("Canva");
  });

  it("its button opens the action address outside the page", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    render(<McpPreviewCard model={canva} />);
    fireEvent.click(screen.getByRole("button", { name: "Edit in Canva" }));
    expect(open).toHaveBeenCalledWith("https://www.canva.com/design/D1/edit", "_blank", "noopener,noreferrer");
  });
});
