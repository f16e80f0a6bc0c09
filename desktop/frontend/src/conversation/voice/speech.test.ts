import { describe, expect, it } from "vitest";
import { en } from "../../i18n/tables";
import { isSpokenList, sentenceEnd, speakableText, SpokenBudget, summaryText, takeSentences, tooSmallToSpeak } from "./speechText";
import { pcmSamples, VoicePlayer } from "./voicePlayer";
import { FakePlayerContext, pcm } from "./voiceFakes";

const TAIL = en.ttsTail;
const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i % 10}`).join(" ");

describe("sentence splitting", () => {
  it.each([
    ["Hello there. And more", ["Hello there. "], "And more"],
    ["Wow! Next", ["Wow! "], "Next"],
    ["Is it? Yes.", ["Is it? ", "Yes."], ""],
    ["Version 3.5 is out", [], "Version 3.5 is out"],
    ["first line\nsecond", ["first line\n"], "second"],
    ["   ", [], "   "],
    ["Done.\n\nNext", ["Done.\n"], "Next"],
  ])("%j", (text, sentences, rest) => {
    expect(takeSentences(text)).toEqual({ sentences, rest });
  });

  it("cuts a long text without an end at its last clause mark within 140 characters, from 90 on", () => {
    const start = `${"a".repeat(50)}, ${"b".repeat(30)}; ${"c".repeat(20)}`;
    expect(start.length).toBeGreaterThanOrEqual(90);
    expect(sentenceEnd(start)).toBe(84);
    expect(sentenceEnd(start.slice(0, 89))).toBeNull();
    // A mark past 140 does not count; nor does one not followed by white space.
    expect(sentenceEnd(`${"a".repeat(150)}, b`)).toBe(140);
    expect(sentenceEnd(`${"a".repeat(95)},b`)).toBeNull();
  });

  it("cuts a text of 140 or more at its last blank within 140 characters, or at 140", () => {
    const long = words(60);
    const end = sentenceEnd(long)!;
    expect(end).toBeLessThanOrEqual(140);
    expect(long[end - 1]).toBe(" ");
    expect(sentenceEnd("x".repeat(150))).toBe(140);
    // A blank at the very start is no place to cut.
    expect(sentenceEnd(` ${"x".repeat(150)}`)).toBe(140);
  });
});

describe("speakable text", () => {
  it.each([
    ["math blocks and inline math", "Area is $$a^2$$ or $x+1$ here", "Area is or x 1 here"],
    ["fenced and inline code", "Run ```\nrm -rf /\n``` then `ls`", "Run then ls"],
    ["images and links", "See ![pic](a.png) and [the docs](https://x.test/d)", "See and the docs"],
    ["web addresses", "Go to https://example.test/page or www.example.test now", "Go to or now"],
    ["headings and emphasis", "## Title\n**bold** and _it_ and ~~gone~~", "Title, bold and it and gone"],
    ["bullets and numbers at line starts", "- one\n2. two", "one, two"],
    ["symbols read as blanks", "a/b\\c|d@e=f+g~h<i>j#k", "a b c d e f g h i j k"],
    ["paragraphs and hyphens", "well-known\n\nnext", "well known. next"],
  ])("%s", (_name, text, spoken) => {
    expect(speakableText(text)).toBe(spoken);
  });

  it("leaves out what is too small or a list", () => {
    expect(tooSmallToSpeak("ok")).toBe(true);
    expect(tooSmallToSpeak("?!… a.")).toBe(true);
    expect(tooSmallToSpeak("yes")).toBe(false);
    // Checked on the sentence as given: once its lines are joined no line starts a list any more.
    const list = "- milk\n* eggs\n• bread";
    expect(isSpokenList(list)).toBe(true);
    expect(isSpokenList(speakableText(list))).toBe(false);
    expect(isSpokenList("1 apple\n2 pears")).toBe(false);
  });
});

describe("the spoken budget", () => {
  it("speaks up to 350 characters and adds the tail once, to the sentence that reaches it", () => {
    const budget = new SpokenBudget();
    const sentence = "x".repeat(100);
    const spoken = [1, 2, 3, 4, 5].map(() => budget.take(sentence, TAIL));
    expect(spoken.slice(0, 3)).toEqual([sentence, sentence, sentence]);
    expect(spoken[3]).toBe("x".repeat(50) + TAIL);
    expect(spoken[4]).toBe("");
    expect(budget.exhausted).toBe(true);
    budget.reset();
    expect(budget.take("again", TAIL)).toBe("again");
  });

  it("cuts a summary over 240 characters to make room for the tail", () => {
    expect(summaryText("  short  ", TAIL)).toBe("short");
    const long = summaryText("y".repeat(300), TAIL);
    expect(long).toHaveLength(240);
    expect(long.endsWith(TAIL)).toBe(true);
    expect(summaryText("z".repeat(240), TAIL)).toBe("z".repeat(240));
  });
});

describe("the player", () => {
  it("scales samples to -1..1", () => {
    expect(Array.from(pcmSamples(pcm(-32768, 32767, 0, 16384)))).toEqual([-1, 1, 0, Math.fround(16384 / 32767)]);
    // An odd last byte is no sample.
    expect(pcmSamples(new Uint8Array([1, 0, 7])).length).toBe(1);
  });

  it("plays chunks back to back, each at least 80 ms after it was scheduled", async () => {
    const ctx = new FakePlayerContext();
    const player = new VoicePlayer(() => ctx);
    ctx.currentTime = 1;
    const first = player.play(pcm(...new Array(2400).fill(1))); // 0.1 s
    const second = player.play(pcm(...new Array(4800).fill(1))); // 0.2 s
    expect(ctx.sources[0].startedAt).toBeCloseTo(1.08);
    expect(ctx.sources[1].startedAt).toBeCloseTo(1.18);
    ctx.currentTime = 5;
    void player.play(pcm(1, 2));
    expect(ctx.sources[2].startedAt).toBeCloseTo(5.08);
    let done = false;
    void first.then(() => (done = true));
    ctx.sources[0].end();
    await first;
    expect(done).toBe(true);
    // Stopping silences everything scheduled at once, and the schedule starts afresh.
    player.stop();
    await second;
    expect(ctx.sources.slice(1).every((s) => s.stopped)).toBe(true);
    void player.play(pcm(1));
    expect(ctx.sources[3].startedAt).toBeCloseTo(5.08);
    player.dispose();
    expect(ctx.closed).toBe(true);
  });
});
