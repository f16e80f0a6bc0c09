import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocaleCode } from "../i18n/locale";
import { setBridge } from "../shell/bridge";
import { ToastProvider } from "../look/toast/ToastProvider";
import { recordToasts } from "../test/toastLog";
import { ChatMarkdown, prepareMessageText, type ChatMarkdownProps } from "./ChatMarkdown";
import { ChatCodeBlock } from "./ChatCodeBlock";
import { MessageCopyRow } from "./MessageCopyRow";
import { sourceLabel } from "./SourceLinkPill";

function show(props: ChatMarkdownProps) {
  return render(
    <ToastProvider>
      <ChatMarkdown {...props} />
    </ToastProvider>,
  );
}

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  writeText = vi.fn(async () => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => {
  setLocaleCode("en");
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("ChatMarkdown", () => {
  it("frames a streamed design only once its link is whole, and keeps that frame while text arrives", () => {
    const start = "Here is your design: https://www.canva.com/design/DAF";
    const view = show({ content: start, streaming: true });
    expect(view.container.querySelector("iframe")).toBeNull();
    const rerender = (content: string, streaming: boolean) =>
      view.rerender(
        <ToastProvider>
          <ChatMarkdown content={content} streaming={streaming} />
        </ToastProvider>,
      );
    rerender(`${start}123/view and more`, true);
    const frame = view.container.querySelector("iframe");
    expect(frame?.getAttribute("src")).toBe("https://www.canva.com/design/DAF123/view?embed");
    rerender(`${start}123/view and more text, done.`, true);
    rerender(`${start}123/view and more text, done.`, false);
    const frames = view.container.querySelectorAll("iframe");
    expect(frames).toHaveLength(1);
    expect(frames[0]).toBe(frame);
  });

  it("renders a table, a formula with KaTeX and a labelled code block, inside the tone and variant classes", () => {
    const { container } = show({
      content: "| A | B |\n|---|---|\n| 1 | 2 |\n\nArea $x^2$ and\n\n$$\n\\frac{1}{2}\n$$\n\n```python\nprint(1)\n```",
      tone: "chat",
    });
    const root = container.querySelector(".chat-markdown")!;
    expect(root.className).toBe("chat-markdown chat-markdown--chat chat-markdown--assistant");
    expect(container.querySelector(".chat-table-scroll table")).not.toBeNull();
    expect(container.querySelectorAll(".katex").length).toBe(2);
    expect(container.querySelector(".katex-display")).not.toBeNull();
    expect(container.querySelector(".chat-code__lang")).toHaveTextContent("Python");
    expect(container.querySelector(".chat-code code")).toHaveClass("language-python");
    expect(container.querySelectorAll(".chat-code__line")).toHaveLength(1);
  });

  it("never renders raw HTML, script links or untrusted KaTeX commands", () => {
    const { container } = show({
      content:
        '<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n[click](javascript:alert(3)) ![p](file:///etc/passwd)\n\n$\\href{javascript:alert(4)}{x}$',
    });
    expect(container.querySelector("script")).toBeNull();
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("a[href^='javascript']")).toBeNull();
    // KaTeX keeps the source as text for screen readers, but makes no link of it.
    expect([...container.querySelectorAll("[href]")].map((e) => e.getAttribute("href"))).toEqual([]);
    expect(container.textContent).toContain("click");
  });

  it.each([
    ["an https address", "https://cdn.example.com/a.png", true],
    ["the service itself", "http://127.0.0.1:8787/media/a.png", true],
    ["another port on this computer", "http://127.0.0.1:9000/admin.png", false],
    ["plain http elsewhere", "http://cdn.example.com/a.png", false],
    ["a data address", "data:image/png;base64,AAAA", false],
  ])("shows a picture from %s only when it may load", (_name, src, shown) => {
    const { container } = show({ content: `![the picture](${src})` });
    expect(container.querySelector("img")?.getAttribute("src") ?? null).toBe(shown ? src : null);
    if (!shown) expect(container.textContent).toContain("the picture");
  });

  it("with formulas off shows the inner text of single and double dollar spans", () => {
    const { container } = show({ content: "Mass $m$ and $$E = mc^2$$ for $5 or $10", math: false });
    expect(container.querySelector(".katex")).toBeNull();
    expect(container.textContent).toBe("Mass m and E = mc^2 for $5 or $10");
  });

  it("user messages fence typed code and keep single line breaks", () => {
    const { container } = show({ content: "Please run:\nnpm install\nthanks\nbye", variant: "user", tone: "chat" });
    expect(container.querySelector(".chat-code--user .chat-pre--user")).not.toBeNull();
    expect(container.querySelectorAll("br").length).toBeGreaterThan(0);
    expect(prepareMessageText({ text: "a--b" }, "assistant", true)).toBe("a -- b");
  });

  it.each([
    ["sources domain, web link", { sources: "domain", tone: "chat" }, "[the docs](https://www.example.com/a)", "chat-source-pill", "example.com"],
    ["sources domain, mail link", { sources: "domain", tone: "chat" }, "[write](mailto:a@b.example)", "chat-pill-link", "write"],
    ["sources on", { sources: true, tone: "light" }, "[Guide](https://docs.example.org/x)", "chat-source-pill", "Guide"],
    ["chat tone", { tone: "chat" }, "[site](https://a.example)", "chat-pill-link", "site"],
    ["light tone", { tone: "light" }, "[site](https://a.example)", "chat-link", "site"],
  ] as const)("links: %s", (_name, props, content, className, label) => {
    const { container } = show({ content, ...props });
    const link = container.querySelector("a")!;
    expect(link).toHaveClass(className);
    expect(link).toHaveTextContent(label);
    expect(link.getAttribute("rel")).toContain("noopener");
  });

  it("opens links through the shell's opener and never navigates the page", async () => {
    const calls: unknown[] = [];
    setBridge({ invoke: async (cmd, args) => void calls.push([cmd, args]) as never, listen: () => () => {} });
    (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
    try {
      const { container } = show({ content: "[a](https://a.example/x) [m](mailto:x@y.example)", tone: "chat" });
      const [web, mail] = container.querySelectorAll("a");
      const click = new MouseEvent("click", { bubbles: true, cancelable: true });
      await act(async () => void web.dispatchEvent(click));
      expect(click.defaultPrevented).toBe(true);
      const mailClick = new MouseEvent("click", { bubbles: true, cancelable: true });
      await act(async () => void mail.dispatchEvent(mailClick));
      expect(mailClick.defaultPrevented).toBe(true);
      expect(calls).toEqual([["shell:opener.open_url", { url: "https://a.example/x" }]]);
    } finally {
      delete (window as unknown as { webkit?: unknown }).webkit;
      setBridge(null);
    }
  });

  it("keeps reference links whose labels hold dashes", () => {
    const content = ["Read [the notes][ref--x], [ref--x] and [a—b][].", "", "[ref--x]: https://a.example/p--q", "[a—b]: https://b.example/r--s"].join("\n");
    for (const variant of ["assistant", "user"] as const) {
      const { container, unmount } = show({ content, variant, tone: "light" });
      const links = [...container.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
      expect(links).toEqual([
        ["the notes", "https://a.example/p--q"],
        ["ref -- x", "https://a.example/p--q"],
        ["a — b", "https://b.example/r--s"],
      ]);
      unmount();
    }
  });

  it("shows up to four preview cards under assistant answers only, in the interface language", () => {
    const links = ["A", "B", "C", "D", "E"].map((id) => `https://www.canva.com/design/D${id}/view`).join("\n");
    const { container, unmount } = show({ content: links, tone: "chat" });
    expect(container.querySelectorAll(".mcp-preview-card")).toHaveLength(4);
    unmount();
    setLocaleCode("es");
    const spanish = show({ content: "https://www.canva.com/design/DZ/view" });
    expect(screen.getByRole("region", { name: "Diseño listo" })).toBeInTheDocument();
    expect(within(spanish.container).getByRole("button", { name: "Editar en Canva" })).toBeInTheDocument();
    spanish.unmount();
    const user = show({ content: links, variant: "user" });
    expect(user.container.querySelector(".mcp-preview-card")).toBeNull();
  });
});

describe("source pill labels", () => {
  it.each([
    ["https://www.example.com/x", "Example docs", false, "Example docs"],
    ["https://www.example.com/x", "Example docs", true, "example.com"],
    ["https://www.example.com/x", "", false, "example.com"],
    ["https://www.example.com/x", "https://www.example.com/x", false, "example.com"],
    ["https://www.example.com/x", "example.com", false, "example.com"],
    ["https://a.example", "A very long link text that goes on and on", false, "A very long link text that g…"],
  ])("%s with %j (domain only %s) reads %j", (href, text, domainOnly, label) => {
    expect(sourceLabel(href, text, domainOnly)).toBe(label);
  });
});

describe("code blocks", () => {
  function block(text: string, language = "", height = 0) {
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(height);
    return render(
      <ToastProvider>
        <ChatCodeBlock>
          <code className={language ? `language-${language}` : undefined}>{text}</code>
        </ChatCodeBlock>
      </ToastProvider>,
    );
  }

  it.each([
    [300, false],
    [301, true],
  ])("a block %i px high shows the toggle: %s", (height, toggle) => {
    const { container } = block("a\nb", "", height);
    expect(screen.queryByRole("button", { name: "Show all" }) !== null).toBe(toggle);
    expect(container.querySelector(".chat-code")!.classList.contains("chat-code--folded")).toBe(toggle);
  });

  it("unfolds with Show all and folds again with Show less", () => {
    const { container } = block("x", "", 500);
    fireEvent.click(screen.getByRole("button", { name: "Show all" }));
    expect(container.querySelector(".chat-code--folded")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show less" }));
    expect(container.querySelector(".chat-code--folded")).not.toBeNull();
  });

  it("copies the cleaned text, shows the toast and a check mark for 1500 ms", async () => {
    vi.useFakeTimers();
    const { container } = block("```sh\nnpm ci\n```\n", "sh");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy" })));
    expect(writeText).toHaveBeenCalledWith("npm ci");
    expect(screen.getByRole("status")).toHaveTextContent("Copied to clipboard");
    expect(container.querySelector(".chat-code__copy--done")).toHaveAttribute("title", "Copied to clipboard");
    await act(async () => void vi.advanceTimersByTime(1500));
    expect(container.querySelector(".chat-code__copy--done")).toBeNull();
  });

  it("a block holding only a language word copies nothing; a failing clipboard shows the error toast", async () => {
    const toasts = recordToasts();
    block("bash");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy" })));
    expect(writeText).not.toHaveBeenCalled();
    writeText.mockRejectedValueOnce(new Error("denied"));
    const { container } = render(
      <ToastProvider>
        <MessageCopyRow text="Some **answer**" align="end" />
      </ToastProvider>,
    );
    expect(container.querySelector(".chat-copy-icon-row--end")).not.toBeNull();
    await act(async () => void fireEvent.click(within(container).getByRole("button", { name: "Copy" })));
    expect(writeText).toHaveBeenCalledWith("Some **answer**");
    expect(toasts.seen).toEqual([{ text: "Could not copy", tone: "error" }]);
  });

  it("the copy row is absent for a blank message", () => {
    const { container } = render(<MessageCopyRow text="  " />);
    expect(container.innerHTML).toBe("");
  });
});
