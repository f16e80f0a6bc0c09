import { act, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import rehypeKatex from "rehype-katex";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { describe, expect, it } from "vitest";
import { ChatMarkdown } from "./ChatMarkdown";
import { splitMarkdownBlocks } from "./markdownBlocks";

const parse = (text: string) =>
  renderToStaticMarkup(
    <Markdown remarkPlugins={[remarkGfm, remarkMath]} rehypePlugins={[[rehypeKatex, { trust: false }]]}>
      {text}
    </Markdown>,
  );

// Each text, parsed whole, against its blocks parsed one by one and joined as the renderer joins them.
const CASES: [name: string, text: string, blocks: number][] = [
  ["paragraphs and a heading", "# Title\n\nOne *two*\nthree.\n\n\n\nFour.", 3],
  ["a loose list stays one block", "- a\n\n- b\n\n  still b\n\nAfter.", 2],
  ["an ordered list after a paragraph", "Steps:\n\n3. three\n4. four\n\nDone.", 2],
  ["a code fence holding blank lines", "Code:\n\n```ts\nconst a = 1;\n\n\nconst b = 2;\n```\n\nAfter.", 3],
  ["a tilde fence with a shorter inner fence", "~~~~\n~~~\n\nx\n~~~~\n\nAfter.", 2],
  ["a fence still open at the end", "Text.\n\n```\ncode\n\nmore", 2],
  ["a backtick line that is no fence", "``` a ` b\n\nNext.", 2],
  ["display math holding a blank line", "$$\na = b\n\nc = d\n$$\n\nInline $x^2$.", 2],
  ["math written on one line", "$$x$$\n\nText.\n\n$$\ny\n$$", 1],
  ["a quote going on after a blank line", "> one\n\n> two\n\nOut.", 2],
  ["indented code across a blank line", "Text.\n\n    code\n\n    more\n\nAfter.", 2],
  ["reference links defined after their use", "See [the docs][d].\n\nMore [d].\n\n[d]: https://example.com/docs", 1],
  ["a footnote", "A claim.[^1]\n\nText.\n\n[^1]: The source.", 1],
  ["an HTML comment holding a blank line", "Text.\n\n<!--\n\nhidden\n\n-->\n\nAfter.", 1],
  ["a table and a thematic break", "| A | B |\n|---|---|\n| 1 | 2 |\n\n- - -\n\nEnd.", 2],
  ["a setext heading and a line ending in CRLF", "Title\r\n===\r\n\r\nBody.\r\n", 2],
];

describe("splitMarkdownBlocks", () => {
  it.each(CASES)("%s: the blocks parse to what the whole parses to", (_name, text, count) => {
    const blocks = splitMarkdownBlocks(text, true);
    expect(blocks).toHaveLength(count);
    expect(blocks.map(parse).join("\n")).toBe(parse(text));
  });

  it("reads $$ as plain text where formulas are off", () => {
    expect(splitMarkdownBlocks("$$\na\n\nb\n$$", false)).toEqual(["$$\na", "b\n$$"]);
  });
});

// An answer with most of what answers hold: code fences, lists, a table, formulas and links.
const ANSWER = [
  "# Placing the props",
  "Here is the plan, with **three** steps:",
  "1. Read the level.\n2. Place the *crates*.\n\n3. Save.",
  "- tight\n- list",
  "```python\nimport unreal\n\n\nfor actor in level:\n    print(actor)\n```",
  "| Prop | Count |\n|------|------:|\n| crate | 12 |\n| barrel | 3 |",
  "The area is $a \\cdot b$ and\n\n$$\n\\sum_{i=1}^{n} x_i\n$$",
  "> Keep the originals.\n\n> They are in `backup/`.",
  "See https://example.com/guide and [the manual](https://example.com/manual).",
].join("\n\n");
// A definition makes the renderer parse the answer whole: the reference each streamed state is held to.
const WHOLE_SUFFIX = "\n\n[unused]: #unused";

// An element updated in place may keep an empty style attribute where a fresh one has none: the same page.
const page = (container: HTMLElement) => container.innerHTML.replaceAll(' style=""', "");

describe("ChatMarkdown while an answer streams", () => {
  const view = (content: string, streaming: boolean) => <ChatMarkdown content={content} tone="chat" sources="domain" streaming={streaming} />;
  const fresh = (content: string, streaming: boolean) => {
    const { container, unmount } = render(view(content, streaming));
    const html = page(container);
    unmount();
    return html;
  };

  it("shows, piece by piece and at the end, the same page as the answer rendered whole", () => {
    expect(splitMarkdownBlocks(ANSWER, true).length).toBeGreaterThan(5);
    expect(splitMarkdownBlocks(ANSWER + WHOLE_SUFFIX, true)).toHaveLength(1);
    const streamed = render(view("", true));
    for (let end = 7; end < ANSWER.length; end += 7) {
      const prefix = ANSWER.slice(0, end);
      act(() => streamed.rerender(view(prefix, true)));
      expect(page(streamed.container), `after ${end} characters`).toBe(fresh(prefix, true));
    }
    act(() => streamed.rerender(view(ANSWER, false)));
    expect(page(streamed.container)).toBe(fresh(ANSWER, false));
    expect(page(streamed.container)).toBe(fresh(ANSWER + WHOLE_SUFFIX, false));
    expect(streamed.container.querySelectorAll(".katex")).toHaveLength(2);
  });

  it("renders an answer with reference links as parsed whole", () => {
    const withRefs = `${ANSWER}\n\nRead [the guide][g] first.\n\n[g]: https://example.com/guide`;
    const streamed = render(view("", true));
    for (let end = 11; end < withRefs.length; end += 11) act(() => streamed.rerender(view(withRefs.slice(0, end), true)));
    act(() => streamed.rerender(view(withRefs, false)));
    expect(page(streamed.container)).toBe(fresh(withRefs, false));
    expect(streamed.container.querySelector('a[href="https://example.com/guide"]')).not.toBeNull();
  });
});
